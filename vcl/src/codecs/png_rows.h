#pragma once
// Turning unfiltered PNG rows of 8-bit samples or palette indices into the bitmap rows a sink
// takes: grey and RGB as BGR, grey+alpha and RGBA as BGRA, palette indices packed as they are
// (2-bit ones widened to 4 bits), with the bits after the last pixel and the row's padding zero.
#include <cstddef>
#include <cstdint>

namespace vcl {

enum class PngRowKind : std::uint8_t {
    Grey8,       // -> pf24bit
    Rgb8,        // -> pf24bit
    GreyAlpha8,  // -> pf32bit
    Rgba8,       // -> pf32bit
    Palette1,    // -> pf1bit
    Palette2,    // -> pf4bit
    Palette4,    // -> pf4bit
    Palette8,    // -> pf8bit
};

// Writes the bitmap row for `width` pixels of `source` into `target`, `targetBytes` bytes in all
// (at least the row's own bytes; the rest is zeroed). Source and target do not overlap.
void PngRowToBitmapRow(PngRowKind kind, const std::uint8_t* source, int width, std::uint8_t* target,
                       std::size_t targetBytes) noexcept;

}  // namespace vcl
