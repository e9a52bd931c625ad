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

// Writes at the stream's position. biClrUsed is the bitmap's ColorsUsed (0 for pfDevice); the
// colour table holds the whole palette and at least ColorsUsed entries (zeros past the palette),
// so that ReadBmp restores both. A picture too large for the form's 32-bit sizes raises
// EInvalidGraphic before anything is written.
void WriteBmp(const TBitmap& bitmap, TStream& stream);
// The exact number of bytes WriteBmp would write, computed by the same layout code, without
// touching the pixels.
std::uint64_t BmpFileSize(const TBitmap& bitmap);
// Reads a file that starts at the stream's position and leaves the stream after its pixel data.
// The colour table is what lies between the headers and the pixel data: it must hold the
// declared biClrUsed entries; the palette is its first 2^bits entries (a core header declares
// none, so ColorsUsed is 0 there), and ColorsUsed keeps the declared count, even one above 2^bits.
// 16-bit files become pf15bit (no masks or 5-5-5), pf16bit (5-6-5) or pfCustom; 32-bit files
// pf32bit (no masks or 8-8-8) or pfCustom. Dimensions, offsets, table, masks, row data and RLE
// runs are all checked before the picture is allocated, and `bitmap` changes only on success.
void ReadBmp(TStream& stream, TBitmap& bitmap, const TImageLimits& limits = {});

}  // namespace vcl
