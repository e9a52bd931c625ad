/*
 * Widens 5- and 6-bit colour fields to 8 bits by repeating their top bits in the freed low ones,
 * so 31 becomes 248 | 7 = 255. Compile-time tables go the other way, and the mask helpers turn a
 * channel mask into a shift and a width.
 */
#pragma once
// Bit-level helpers shared by the row decoder and encoder.
#include <array>
#include <bit>
#include <cstdint>

namespace vcl::pixel_bits {

constexpr std::uint8_t Expand5(unsigned v) noexcept {
    return static_cast<std::uint8_t>((v << 3) | (v >> 2));
}
constexpr std::uint8_t Expand6(unsigned v) noexcept {
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// For each 8-bit level, the field level whose expansion is nearest to it.
template <int Bits>
constexpr std::array<std::uint8_t, 256> NearestLevels() {
    std::array<std::uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        unsigned best = 0;
        int bestDistance = 1 << 20;
        for (unsigned level = 0; level < (1u << Bits); ++level) {
            const int expanded = Bits == 5 ? Expand5(level) : Expand6(level);
            const int distance = expanded > v ? expanded - v : v - expanded;
            // The strict comparison gives ties to the lower level: 4 lies midway between the 5-bit
            // expansions 0 and 8 and maps to 0.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = level;
            }
        }
        table[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(best);
    }
    return table;
}
inline constexpr auto kNearest5 = NearestLevels<5>();
inline constexpr auto kNearest6 = NearestLevels<6>();

inline int MaskShift(std::uint32_t mask) noexcept {
    // For 0, countr_zero would return 32, an undefined shift for a 32-bit pixel.
    return mask == 0 ? 0 : std::countr_zero(mask);
}
inline int MaskWidth(std::uint32_t mask) noexcept {
    return std::popcount(mask);
}

}  // namespace vcl::pixel_bits
