#pragma once
// THistoGramControl: the histogram panel component (class "THistoGramControl", unit "HGM"), a
// white panel of 300 by 300 pixels that owns its child controls. It publishes nothing of its own.
//
// Full edition (HGM_FULL_EDITION=1): an image, a label and a channel combo box, each owned and
// parented by the control, the combo box listing "輝度", "赤色", "緑色", "青色" with none selected;
// and the owner as a form (an owner that is neither null nor a form is refused with
// EInvalidCast). The children are laid out by the panel's layout hook: the image fills the panel
// above a bottom strip, where the label sits at the left and the combo box at the right.
//
// Basic edition (HGM_FULL_EDITION=0): an image and a label, owned by the control and not placed
// inside it.
//
// Destroying the control frees the image, the label and (full edition) the combo box, in that
// order, then the panel part. A failing construction leaves nothing behind.
#include "vcl/combo_box.h"
#include "vcl/form.h"
#include "vcl/image.h"
#include "vcl/label.h"
#include "vcl/panel.h"

#if !defined(HGM_FULL_EDITION)
#error "HGM_FULL_EDITION must be defined to 1 (full edition) or 0 (basic edition)"
#endif

namespace hgm {

class THistoGramControl : public vcl::TPanel {
    VCL_DECLARE_CLASS(THistoGramControl, vcl::TPanel)
  public:
    static constexpr int kMargin = 4;  // between the panel's edge and its children

    explicit THistoGramControl(vcl::TComponent* AOwner);
    ~THistoGramControl() override;

    // Read-only views of the fields, for inspection; none is published.
    const vcl::TImage* Image() const noexcept { return FImage; }
    const vcl::TLabel* Label() const noexcept { return FLabel; }
#if HGM_FULL_EDITION
    const vcl::TComboBox* ComboBox() const noexcept {
        return FComboBox;
    }
    const vcl::TForm* OwnerForm() const noexcept {
        return FOwnerForm;
    }

  protected:
    void ArrangeChildren() override;
#endif

  private:
    // The panel part alone; the public constructor delegates to it so that, the object being
    // complete from here on, a failing step runs this class's own destructor.
    struct TPanelPart {};
    THistoGramControl(vcl::TComponent* AOwner, TPanelPart);

    // Owned components: the owner model frees them; raw pointers are handles, not owners.
    vcl::TImage* FImage = nullptr;
    vcl::TLabel* FLabel = nullptr;
#if HGM_FULL_EDITION
    vcl::TComboBox* FComboBox = nullptr;
    vcl::TForm* FOwnerForm = nullptr;  // not owned
#endif
};

}  // namespace hgm
