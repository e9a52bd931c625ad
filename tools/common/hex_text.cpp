/*
 * Formats colour values as fixed-width, zero-padded hexadecimal text in small stack buffers.
 */
#include "hex_text.h"

#include <cstdio>

namespace tools {

std::string ColorValueAsRgbHex(std::uint32_t value) {
    // Seven characters and the terminating zero fill this exactly.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", value & 0xFFu, (value >> 8) & 0xFFu,
                  (value >> 16) & 0xFFu);
    return text;
}

std::string ColorValueHex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(value));
    return text;
}

}  // namespace tools
