#include "hgm/gradation.h"

#include "vcl/exception.h"

namespace hgm {

// Placeholder until the gradient painter lands.
void MakeGradation(vcl::TBitmap&, vcl::TColor, vcl::TColor, TNewGradStyle) {
    throw vcl::EInvalidOperation("MakeGradation is not built yet");
}

}  // namespace hgm
