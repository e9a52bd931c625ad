#pragma once
// Decoding of RLE8 and RLE4 pixel data, row by row.
#include <cstdint>

namespace vcl {

class BufferedReader;
class RowSlots;

namespace bmp {

// Decodes the bottom-up run-length data of a width x height picture from `data`. With no `rows`
// it only checks the data, so that a file is refused before its picture is allocated; with rows
// (of 8 or 4 bits) it delivers every row, bottom row first, each exactly once.
//
// A run that passes the end of its row is clipped to the row (writers put the row padding in the
// last run). Raises EInvalidGraphic for a delta that passes a row's end, for codes past the last
// row, for data that ends inside a code, and for data that ends without an end-of-bitmap code
// before every row is filled. An end-of-bitmap code leaves the rest of the picture at index 0.
// Rows in messages are counted from the top, as ScanLine counts them.
void DecodeRle(BufferedReader& data, int width, int height, bool rle4, RowSlots* rows);

}  // namespace bmp
}  // namespace vcl
