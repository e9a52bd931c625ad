#pragma once
// TColorBytes and SplitColor: a colour value taken apart into its three levels.
#include <cstdint>

#include "vcl/color.h"

namespace hgm {

struct TColorBytes {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
};

// Writes all three bytes from the colour's low three bytes; the top byte is ignored.
constexpr void SplitColor(vcl::TColor color, TColorBytes& bytes) noexcept {
    bytes.Red = static_cast<std::uint8_t>(color);
    bytes.Green = static_cast<std::uint8_t>(color >> 8);
    bytes.Blue = static_cast<std::uint8_t>(color >> 16);
}

}  // namespace hgm
