/*
 * Gives the bit depth and palette size of each pixel format, and computes row and image sizes that
 * report failure instead of wrapping. CheckedImageBytes builds on BytesPerRow, so a bad depth or
 * width fails there first.
 */
#include "vcl/pixel_format.h"

#include <limits>

namespace vcl {

int BitsPerPixel(TPixelFormat format) noexcept {
    switch (format) {
        case pfDevice:
            return 24;
        case pf1bit:
            return 1;
        case pf4bit:
            return 4;
        case pf8bit:
            return 8;
        case pf15bit:
            return 16;
        case pf16bit:
            return 16;
        case pf24bit:
            return 24;
        case pf32bit:
            return 32;
        case pfCustom:
            // A custom format has no depth of its own, and BytesPerRow rejects this 0.
            return 0;
    }
    return 0;
}

int PaletteCapacity(TPixelFormat format) noexcept {
    switch (format) {
        case pf1bit:
            return 2;
        case pf4bit:
            return 16;
        case pf8bit:
            return 256;
        default:
            return 0;
    }
}

std::optional<std::size_t> BytesPerRow(int bitsPerPixel, int width) noexcept {
    if (bitsPerPixel <= 0 || width < 0) return std::nullopt;
    const std::uint64_t bits =
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitsPerPixel);
    // Rows are padded to whole 32-bit words: three 24-bit pixels take 72 bits, 103 / 32 = 3 words,
    // hence 12 bytes.
    const std::uint64_t bytes = ((bits + 31) / 32) * 4;
    if (bytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::size_t>(bytes);
}

std::optional<std::size_t> CheckedImageBytes(int bitsPerPixel, int width, int height,
                                             std::size_t limit) noexcept {
    if (height < 0) return std::nullopt;
    const auto row = BytesPerRow(bitsPerPixel, width);
    if (!row) return std::nullopt;
    const unsigned __int128 total =
        static_cast<unsigned __int128>(*row) * static_cast<unsigned>(height);
    // A total equal to the limit is accepted, and so is a zero height, which gives 0 bytes.
    if (total > limit) return std::nullopt;
    return static_cast<std::size_t>(total);
}

}  // namespace vcl
