#pragma once
// GetRGBCount: the number of distinct 24-bit colours of a bitmap.
#include <cstdint>

#include "vcl/bitmap.h"

namespace hgm {

std::int32_t GetRGBCount(const vcl::TBitmap& Bmp);

}  // namespace hgm
