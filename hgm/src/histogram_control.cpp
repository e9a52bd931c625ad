// THistoGramControl in its two editions.
#include "hgm/histogram_control.h"

#include <algorithm>

#include "hgm/type_info.h"

namespace hgm {

namespace {

constexpr int kSide = 300;

#if HGM_FULL_EDITION
// The channels in list order: luminance, red, green, blue (UTF-8).
constexpr const char* kChannelNames[] = {"輝度", "赤色", "緑色", "青色"};
#endif

}  // namespace

VCL_DEFINE_CLASS(hgm::THistoGramControl, "HGM")

// Beside the class, since the control's layout is the edition's own.
const vcl::TClass& THistoGramControlClass() noexcept {
    return THistoGramControl::StaticClass();
}

THistoGramControl::THistoGramControl(vcl::TComponent* AOwner, TPanelPart) : TPanel(AOwner) {}

#if HGM_FULL_EDITION

THistoGramControl::THistoGramControl(vcl::TComponent* AOwner)
    : THistoGramControl(AOwner, TPanelPart{}) {
    FOwnerForm = vcl::CheckedCast<vcl::TForm>(AOwner);
    SetWidth(kSide);
    SetHeight(kSide);
    SetColor(vcl::clWhite);
    FImage = new vcl::TImage(this);
    FImage->SetParent(this);
    FLabel = new vcl::TLabel(this);
    FLabel->SetParent(this);
    FComboBox = new vcl::TComboBox(this);
    FComboBox->SetParent(this);
    for (const char* name : kChannelNames) FComboBox->Items().Add(name);
}

// The image fills the panel above a bottom strip as high as the combo box; in the strip the
// label sits at the left and the combo box, at its default width, at the right. Whatever is
// not built yet is skipped.
void THistoGramControl::ArrangeChildren() {
    const int width = Width();
    const int height = Height();
    const int stripHeight =
        FComboBox != nullptr ? FComboBox->Height() : vcl::TComboBox::kDefaultHeight;
    const int stripTop = std::max(0, height - kMargin - stripHeight);
    const int inner = std::max(0, width - 2 * kMargin);
    if (FImage != nullptr) {
        FImage->SetBounds(kMargin, kMargin, inner, std::max(0, stripTop - 2 * kMargin));
    }
    if (FComboBox != nullptr) {
        const int boxWidth = std::min(vcl::TComboBox::kDefaultWidth, inner);
        FComboBox->SetBounds(width - kMargin - boxWidth, stripTop, boxWidth, stripHeight);
    }
    if (FLabel != nullptr) {
        const int labelTop = stripTop + std::max(0, (stripHeight - FLabel->Height()) / 2);
        FLabel->SetBounds(kMargin, labelTop, FLabel->Width(), FLabel->Height());
    }
}

#else

THistoGramControl::THistoGramControl(vcl::TComponent* AOwner)
    : THistoGramControl(AOwner, TPanelPart{}) {
    SetWidth(kSide);
    SetHeight(kSide);
    SetColor(vcl::clWhite);
    FImage = new vcl::TImage(this);
    FLabel = new vcl::TLabel(this);
}

#endif

THistoGramControl::~THistoGramControl() {
    vcl::FreeAndNil(FImage);
    vcl::FreeAndNil(FLabel);
#if HGM_FULL_EDITION
    vcl::FreeAndNil(FComboBox);
#endif
}

}  // namespace hgm
