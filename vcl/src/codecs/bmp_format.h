#pragma once
// Constants and little-endian field access of the BMP file form, shared by its reader and writer.
#include <cstddef>
#include <cstdint>

namespace vcl::bmp {

inline constexpr std::size_t kFileHeaderSize = 14;
inline constexpr std::uint32_t kCoreHeaderSize = 12;
inline constexpr std::uint32_t kInfoHeaderSize = 40;
inline constexpr std::uint32_t kInfoRgbMasksHeaderSize = 52;
inline constexpr std::uint32_t kInfoRgbaMasksHeaderSize = 56;
inline constexpr std::uint32_t kV4HeaderSize = 108;
inline constexpr std::uint32_t kV5HeaderSize = 124;
inline constexpr std::size_t kMaskBytes = 12;  // red, green and blue masks after an info header

inline constexpr std::uint32_t kBiRgb = 0;
inline constexpr std::uint32_t kBiRle8 = 1;
inline constexpr std::uint32_t kBiRle4 = 2;
inline constexpr std::uint32_t kBiBitfields = 3;

inline constexpr std::uint32_t kRgb555[3] = {0x7C00, 0x03E0, 0x001F};
inline constexpr std::uint32_t kRgb565[3] = {0xF800, 0x07E0, 0x001F};
inline constexpr std::uint32_t kRgb888[3] = {0xFF0000, 0x00FF00, 0x0000FF};

inline std::uint16_t GetU16(const std::uint8_t* p) noexcept {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t GetU32(const std::uint8_t* p) noexcept {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t GetI32(const std::uint8_t* p) noexcept {
    return static_cast<std::int32_t>(GetU32(p));
}
inline void PutU16(std::uint8_t* p, std::uint16_t v) noexcept {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) noexcept {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace vcl::bmp
