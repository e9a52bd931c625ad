#pragma once
// MakeGradation: paints 255 bands stepping from one colour toward another over a whole bitmap.
#include "hgm/grad_style.h"
#include "vcl/bitmap.h"
#include "vcl/color.h"

namespace hgm {

void MakeGradation(vcl::TBitmap& Bmp, vcl::TColor StartColor, vcl::TColor EndColor,
                   TNewGradStyle Style);

}  // namespace hgm
