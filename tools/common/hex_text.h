#pragma once
// The two ways the programs write a toolkit colour value in hexadecimal: "#RRGGBB" for people and
// web pages, and "$00BBGGRR" as the platform writes it. An RGB value 0xRRGGBB is written by
// hgm::HexColor.
#include <cstdint>
#include <string>

namespace tools {

// "#RRGGBB" for a colour value $00BBGGRR (red in the low byte).
std::string ColorValueAsRgbHex(std::uint32_t value);

// "$XXXXXXXX", the value's eight hexadecimal digits.
std::string ColorValueHex(std::uint32_t value);

}  // namespace tools
