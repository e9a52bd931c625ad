#pragma once
// TImage: a control that shows a picture. Defaults: 105 by 105 pixels, visible, and an empty
// picture (a TBitmap of 0 by 0) that is made when first asked for.
#include <memory>

#include "vcl/control.h"

namespace vcl {

class TBitmap;

class TImage : public TControl {
    VCL_DECLARE_CLASS(TImage, TControl)
  public:
    static constexpr int kDefaultWidth = 105;
    static constexpr int kDefaultHeight = 105;

    explicit TImage(TComponent* owner);
    ~TImage() override;

    // The image's own picture; the image owns it for its whole life.
    TBitmap& Picture();
    // True once the picture was made (a picture never asked for costs nothing).
    bool HasPicture() const noexcept { return picture_ != nullptr; }

  private:
    std::unique_ptr<TBitmap> picture_;
};

}  // namespace vcl
