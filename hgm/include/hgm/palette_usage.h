#pragma once
// CountPaletteIndices: how many pixels of a palette bitmap use each palette index.
#include <cstdint>
#include <vector>

#include "vcl/bitmap.h"

namespace hgm {

// For pf1bit, pf4bit and pf8bit: 2, 16 or 256 counts, one per index the format can hold
// (indices beyond the palette included, since a file may use them). Empty for other formats.
std::vector<std::uint64_t> CountPaletteIndices(const vcl::TBitmap& bitmap);

}  // namespace hgm
