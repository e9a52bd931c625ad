#pragma once
// CountPaletteIndices: how many pixels of a palette bitmap use each palette index.
#include <cstdint>
#include <vector>

#include "vcl/bitmap.h"

namespace hgm {

// For pf1bit, pf4bit and pf8bit: 2, 16 or 256 counts, one per index the format can hold
// (indices beyond the palette included, since a file may use them). Empty for other formats.
std::vector<std::uint64_t> CountPaletteIndices(const vcl::TBitmap& bitmap);

// The same count, row by row, for rows that arrive in bands: adds the `width` indices of one row
// of `bits` (1, 4 or 8) bits per pixel, leftmost in the high bits, into `counts` (2^bits long).
void AddPaletteIndices(const std::uint8_t* row, int width, int bits,
                       std::vector<std::uint64_t>& counts) noexcept;

}  // namespace hgm
