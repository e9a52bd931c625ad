#pragma once
// HexColor: a colour as every output of the tool and the Python module writes it.
#include <cstdint>
#include <cstdio>
#include <string>

namespace hgm {

// "#RRGGBB", upper-case, for 0xRRGGBB (the bits above 24 are not a colour's and are ignored).
inline std::string HexColor(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFFu));
    return text;
}

// "#RRGGBBAA", upper-case, for 0xRRGGBBAA: a colour with its alpha.
inline std::string HexColorAlpha(std::uint32_t rgba) {
    char text[10];
    std::snprintf(text, sizeof text, "#%08X", static_cast<unsigned>(rgba));
    return text;
}

}  // namespace hgm
