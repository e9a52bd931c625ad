/*
 * Defines a label that, while auto-sizing, derives its width from the number of characters in its
 * caption. Changing the caption or turning auto-size on refits it at once.
 */
#include "vcl/label.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

namespace vcl {

namespace {

// Code points of a UTF-8 text: every byte that does not continue a sequence starts one.
std::size_t CodePoints(const std::string& text) noexcept {
    std::size_t count = 0;
    for (const char c : text) {
        // Continuation bytes look like 10xxxxxx, so the two bytes C3 A9 count as one character.
        if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) ++count;
    }
    return count;
}

}  // namespace

VCL_DEFINE_CLASS(vcl::TLabel, "StdControls", "AutoSize", "Caption", "Color", "Visible")

TLabel::TLabel(TComponent* owner) : TControl(owner) {
    FitToCaption();
}

void TLabel::SetCaption(std::string caption) {
    caption_ = std::move(caption);
    if (autoSize_) FitToCaption();
}

void TLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    if (autoSize_) FitToCaption();
}

void TLabel::FitToCaption() {
    // The cap keeps the width product below within int.
    constexpr std::size_t kMaxChars = std::numeric_limits<int>::max() / kCharWidth;
    const std::size_t chars = std::min(CodePoints(caption_), kMaxChars);
    SetBounds(Left(), Top(), static_cast<int>(chars) * kCharWidth, kLineHeight);
}

}  // namespace vcl
