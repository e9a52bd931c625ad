#pragma once
// Samples of any precision up to 16 bits as 8-bit levels, rounded to nearest: the level of v out
// of `top` (a PNM maxval, or 2^bits - 1) is round(v * 255 / top), halves up, computed exactly as
// (v * 255 + top / 2) / top. With top = 65535 that is (v * 255 + 32767) / 65535, the rounding
// libpng's png_set_scale_16 uses, so 16-bit samples read alike from every format.
#include <cstdint>
#include <vector>

namespace vcl {

constexpr std::uint8_t SampleLevel(std::uint32_t v, std::uint32_t top) noexcept {
    return static_cast<std::uint8_t>((v * 255u + top / 2u) / top);
}

// levels[v] for v in [0, top]; `inverted` gives the levels of a scale whose 0 is white.
inline std::vector<std::uint8_t> SampleLevels(std::uint32_t top, bool inverted = false) {
    std::vector<std::uint8_t> levels(top + 1u);
    for (std::uint32_t v = 0; v <= top; ++v) {
        const std::uint8_t level = SampleLevel(v, top);
        levels[v] = inverted ? static_cast<std::uint8_t>(255u - level) : level;
    }
    return levels;
}

}  // namespace vcl
