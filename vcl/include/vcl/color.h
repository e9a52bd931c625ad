#pragma once
// TColor: a 32-bit colour value written $00BBGGRR. Red is bits 0-7, green 8-15, blue 16-23; the
// top byte is written as 0 when a colour is composed and ignored when one is split.
#include <cstdint>

namespace vcl {

using TColor = std::uint32_t;

// Composes a colour from three levels, using the low 8 bits of each.
constexpr TColor RGB(unsigned red, unsigned green, unsigned blue) noexcept {
    return (red & 0xFFu) | ((green & 0xFFu) << 8) | ((blue & 0xFFu) << 16);
}
constexpr std::uint8_t GetRValue(TColor c) noexcept {
    return static_cast<std::uint8_t>(c);
}
constexpr std::uint8_t GetGValue(TColor c) noexcept {
    return static_cast<std::uint8_t>(c >> 8);
}
constexpr std::uint8_t GetBValue(TColor c) noexcept {
    return static_cast<std::uint8_t>(c >> 16);
}

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBlue = 0xFF0000;

}  // namespace vcl
