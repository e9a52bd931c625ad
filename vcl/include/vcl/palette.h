#pragma once
// One entry of a colour table, in the order the device-context layer copies them out.
#include <cstdint>

#include "vcl/color.h"

namespace vcl {

struct TPaletteEntry {
    std::uint8_t peRed = 0;
    std::uint8_t peGreen = 0;
    std::uint8_t peBlue = 0;
    std::uint8_t peFlags = 0;
    friend constexpr bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};

constexpr TColor ToColor(const TPaletteEntry& e) noexcept {
    return RGB(e.peRed, e.peGreen, e.peBlue);
}
constexpr TPaletteEntry ToPaletteEntry(TColor c) noexcept {
    return TPaletteEntry{GetRValue(c), GetGValue(c), GetBValue(c), 0};
}

}  // namespace vcl
