#pragma once
// Ink samples (0 = no ink, `top` = full ink) to an 8-bit RGB level: the colour's ink and the
// black ink each pass the share of light they leave, and the product is rounded once,
// round(255 * (top - ink) * (top - black) / top^2). With top = 255 that is the JPEG reader's
// ((255 - ink) * (255 - black) + 127) / 255.
#include <cstdint>

namespace vcl {

constexpr std::uint8_t InkToLevel(std::uint32_t ink, std::uint32_t black,
                                  std::uint32_t top) noexcept {
    const std::uint64_t square = std::uint64_t{top} * top;
    const std::uint64_t light = std::uint64_t{top - ink} * (top - black) * 255u;
    return static_cast<std::uint8_t>((light + square / 2) / square);
}

}  // namespace vcl
