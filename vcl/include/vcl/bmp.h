#pragma once
// The BMP file form: BITMAPFILEHEADER, then a BITMAPINFOHEADER (or a core, V4 or V5 header when
// read), colour masks, colour table and pixel rows padded to 4 bytes.
//
// Writing: pfDevice and pf24bit as 24-bit BI_RGB; pf32bit as 32-bit BI_RGB; pf15bit as 16-bit
// BI_RGB; pf16bit and pfCustom as BI_BITFIELDS with their three masks; palette formats with their
// colour table; rows bottom-up. Reading accepts the core, info, V4 and V5 headers, 1/4/8/16/24/32
// bits, BI_RGB, BI_BITFIELDS, BI_RLE4, BI_RLE8, and both row orders, and refuses a malformed file
// with EInvalidGraphic saying what is wrong.
#include <cstdint>

#include "vcl/image_limits.h"

namespace vcl {

class TBitmap;
class TStream;

void WriteBmp(const TBitmap& bitmap, TStream& stream);
// The exact number of bytes WriteBmp would write, computed by the same layout code.
std::uint64_t BmpFileSize(const TBitmap& bitmap);
void ReadBmp(TStream& stream, TBitmap& bitmap, const TImageLimits& limits = {});

}  // namespace vcl
