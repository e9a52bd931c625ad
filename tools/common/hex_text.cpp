#include "hex_text.h"

#include <cstdio>

namespace tools {

std::string RgbHex(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFFu));
    return text;
}

std::string ColorValueAsRgbHex(std::uint32_t value) {
    return RgbHex(((value & 0xFFu) << 16) | (value & 0xFF00u) | ((value >> 16) & 0xFFu));
}

std::string ColorValueHex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(value));
    return text;
}

}  // namespace tools
