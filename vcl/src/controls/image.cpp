/*
 * Defines an image control that creates its bitmap when first asked for it.
 */
#include "vcl/image.h"

#include "vcl/bitmap.h"

namespace vcl {

VCL_DEFINE_CLASS(vcl::TImage, "ExtControls", "Picture", "Visible")

TImage::TImage(TComponent* owner) : TControl(owner) {
    SetBounds(0, 0, kDefaultWidth, kDefaultHeight);
}

// Defaulted here, where TBitmap is a complete type.
TImage::~TImage() = default;

TBitmap& TImage::Picture() {
    if (picture_ == nullptr) picture_ = std::make_unique<TBitmap>();
    return *picture_;
}

}  // namespace vcl
