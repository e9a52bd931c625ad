#pragma once
// TopColors: the most frequent colours of a bitmap with their exact pixel counts, and the number
// of distinct colours, from one walk over a 24-bit copy (so a palette picture is counted by its
// colours, not its indices, and the fourth byte of pf32bit is ignored, as GetRGBCount does).
//
// Memory is the 24-bit copy (shared with the bitmap when it is pf24bit already) plus fixed tables
// whatever the picture: 16 MiB of 8-bit counters, one per colour, and their carries, 32 bits per
// colour, of which only colours of 256 pixels and more touch a page (at most 64 MiB). Pictures of
// up to 65536 pixels sort their colours instead (4 bytes a pixel).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vcl/bitmap.h"

namespace hgm {

struct ColorCount {
    constexpr ColorCount() noexcept = default;
    constexpr ColorCount(std::uint32_t rgbColor, std::uint64_t pixels) noexcept
        : color(rgbColor), count(pixels) {}

    union {
        std::uint32_t color = 0;  // 0xRRGGBB, the name the JSON records and the docs use
        // The field's name before; it reads and writes the same value.
        [[deprecated("ColorCount::rgb is ColorCount::color")]] std::uint32_t rgb;
    };
    std::uint64_t count = 0;  // pixels of that colour

    friend bool operator==(const ColorCount& a, const ColorCount& b) noexcept {
        return a.color == b.color && a.count == b.count;
    }
};

struct TopColors {
    std::uint64_t pixels = 0;     // width x height
    std::int32_t distinct = 0;    // the same number as GetRGBCount
    std::vector<ColorCount> top;  // at most n, by count descending, ties by colour ascending
};

// The n most frequent colours (all of them when fewer occur). Raises vcl::EOutOfMemory when the
// picture's 24-bit copy or the table cannot be had.
TopColors FindTopColors(const vcl::TBitmap& bitmap, std::size_t n);

}  // namespace hgm
