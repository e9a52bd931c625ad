#pragma once
// Decoding of RLE8 and RLE4 pixel data.
#include <cstdint>
#include <span>

namespace vcl {

class TBitmap;

namespace bmp {

// Decodes bottom-up run-length data of a width x height bitmap. With a null `target` it only
// checks the data, so that a file is refused before its pixels are allocated; with a target
// (already sized, 8 or 4 bits, rows cleared) it writes the indices. Raises EInvalidGraphic for
// runs that pass a row's end or the last row, and for data that ends inside a code. Rows in
// messages are counted from the top, as ScanLine counts them. Data that ends without an
// end-of-bitmap code leaves the rest of the picture at index 0.
void DecodeRle(std::span<const std::uint8_t> data, int width, int height, bool rle4,
               TBitmap* target);

}  // namespace bmp
}  // namespace vcl
