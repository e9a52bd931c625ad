/*
 * Counts the pixels that use each palette index of a 1, 4 or 8-bit picture. The bitmap function
 * sizes the table by the bit depth and passes it, scan line by scan line, to the row function,
 * which adds to whatever the table already holds.
 */
#include "hgm/palette_usage.h"

#include "vcl/pixel_format.h"

namespace hgm {

std::vector<std::uint64_t> CountPaletteIndices(const vcl::TBitmap& bitmap) {
    const vcl::TPixelFormat format = bitmap.PixelFormat();
    const int bits = format == vcl::pf1bit   ? 1
                     : format == vcl::pf4bit ? 4
                     : format == vcl::pf8bit ? 8
                                             : 0;
    if (bits == 0) return {};
    std::vector<std::uint64_t> counts(std::size_t{1} << bits);
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    for (int y = 0; y < height; ++y) AddPaletteIndices(bitmap.ScanLine(y), width, bits, counts);
    return counts;
}

// The counts need at least 2^bits elements, since no index is checked here.
void AddPaletteIndices(const std::uint8_t* row, int width, int bits,
                       std::vector<std::uint64_t>& counts) noexcept {
    switch (bits) {
        case 8:
            for (int x = 0; x < width; ++x) ++counts[row[x]];
            break;
        case 4:
            for (int x = 0; x < width; ++x) {
                // The left pixel is the high nibble: byte 0x3A counts index 3 at even x, then 10.
                ++counts[(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2]) & 0x0Fu];
            }
            break;
        default:
            for (int x = 0; x < width; ++x) {
                ++counts[static_cast<unsigned>(row[x / 8] >> (7 - x % 8)) & 1u];
            }
            break;
    }
}

}  // namespace hgm
