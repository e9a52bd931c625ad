#pragma once
// Pixel formats of a bitmap and the facts that follow from each. Members keep this order.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vcl {

enum TPixelFormat : std::uint8_t {
    pfDevice,  // device-dependent: no device-independent description; stored as BGR888 rows
    pf1bit,    // palette of up to 2 entries
    pf4bit,    // palette of up to 16 entries
    pf8bit,    // palette of up to 256 entries
    pf15bit,   // RGB555 in 16-bit little-endian words, top bit unused
    pf16bit,   // RGB565 in 16-bit little-endian words
    pf24bit,   // BGR888: bytes blue, green, red
    pf32bit,   // BGRX8888: bytes blue, green, red, unused
    pfCustom,  // 16 or 32 bits with colour masks that match none of the above
};

inline constexpr int kPixelFormatCount = 9;

// True for the members above; values read from outside are checked with this before use.
constexpr bool IsValidPixelFormat(int value) noexcept {
    return value >= 0 && value < kPixelFormatCount;
}

// Bits per pixel of the storage: pfDevice is 24, pfCustom is 0 (its bit count is the bitmap's).
int BitsPerPixel(TPixelFormat format) noexcept;

// Palette entries a format can hold: 2, 16 or 256 for the palette formats, 0 otherwise.
int PaletteCapacity(TPixelFormat format) noexcept;

// Bytes of one pixel row at this bit count, padded to 4 bytes as BMP rows are; nullopt when the
// row would not fit in 2^31 - 1 bytes or the arguments are negative.
std::optional<std::size_t> BytesPerRow(int bitsPerPixel, int width) noexcept;

// width * height * bytesPerRow checked: nullopt when the picture would exceed `limit` bytes.
std::optional<std::size_t> CheckedImageBytes(int bitsPerPixel, int width, int height,
                                             std::size_t limit = std::size_t{1} << 40) noexcept;

}  // namespace vcl
