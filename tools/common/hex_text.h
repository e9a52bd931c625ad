#pragma once
// The two ways the programs write a colour in hexadecimal: "#RRGGBB" for people and web pages,
// and the toolkit's colour value "$00BBGGRR" as the platform writes it.
#include <cstdint>
#include <string>

namespace tools {

// "#RRGGBB" for 0xRRGGBB (higher bits ignored).
std::string RgbHex(std::uint32_t rgb);

// "#RRGGBB" for a colour value $00BBGGRR (red in the low byte).
std::string ColorValueAsRgbHex(std::uint32_t value);

// "$XXXXXXXX", the value's eight hexadecimal digits.
std::string ColorValueHex(std::uint32_t value);

}  // namespace tools
