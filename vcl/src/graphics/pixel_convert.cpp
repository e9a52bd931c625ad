/*
 * Defines the standard masks and default palettes of the pixel formats, checks custom colour
 * masks, and reads, fills and copies raw pixel values within a row. The raw functions know only a
 * bit count and treat a value as a palette index or packed word without interpreting its colour.
 * They check neither row length nor negative positions, so callers must clip first. Pixels of less
 * than a byte are packed from the high bits down, and writing one leaves its neighbours in the
 * byte unchanged.
 */
#include "graphics/pixel_convert.h"

#include <algorithm>
#include <cstring>

#include "graphics/pixel_convert_bits.h"

namespace vcl {

using pixel_bits::MaskShift;

TBitFields StandardMasks(TPixelFormat format) noexcept {
    switch (format) {
        case pf15bit:
            return {0x7C00, 0x03E0, 0x001F};
        case pf16bit:
            return {0xF800, 0x07E0, 0x001F};
        case pf32bit:
            return {0xFF0000, 0x00FF00, 0x0000FF};
        default:
            return {};
    }
}

std::vector<TPaletteEntry> DefaultPalette(TPixelFormat format) {
    std::vector<TPaletteEntry> palette;
    switch (format) {
        case pf1bit:
            palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
            break;
        case pf4bit:
            palette = {{0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0},
                       {0, 0, 128, 0},     {128, 0, 128, 0}, {0, 128, 128, 0}, {128, 128, 128, 0},
                       {192, 192, 192, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},   {255, 255, 0, 0},
                       {0, 0, 255, 0},     {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0}};
            break;
        case pf8bit:
            palette.reserve(256);
            // The nesting fixes the order of the entries: levels r, g, b from 0 to 5 land at index
            // 36r + 6g + b. The step of 51 makes level 5 exactly 255, and the 216 cube entries
            // leave room for 40 greys.
            for (int r = 0; r < 6; ++r)
                for (int g = 0; g < 6; ++g)
                    for (int b = 0; b < 6; ++b)
                        palette.push_back({static_cast<std::uint8_t>(r * 51),
                                           static_cast<std::uint8_t>(g * 51),
                                           static_cast<std::uint8_t>(b * 51), 0});
            for (int k = 1; k <= 40; ++k) {
                // Adding 20, half of 41 rounded down, rounds k * 255 / 41 to the nearest level.
                // The greys run from 6 at k = 1 to 249 at k = 40, as the cube already has black
                // and white.
                const auto level = static_cast<std::uint8_t>((k * 255 + 20) / 41);
                palette.push_back({level, level, level, 0});
            }
            break;
        default:
            break;
    }
    return palette;
}

MaskFault CheckMask(int bitCount, std::uint32_t mask) noexcept {
    const std::uint32_t limit = bitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    if ((mask & ~limit) != 0) return MaskFault::OutsidePixel;
    // A zero mask means the channel is absent, which is allowed, and has no lowest bit to shift
    // down to.
    if (mask == 0) return MaskFault::None;
    const std::uint32_t shifted = mask >> MaskShift(mask);
    // One run shifted down to bit 0 has the form 2^n - 1, which shares no bit with its successor:
    // 0x03E0 becomes 0x1F, and 0x1F & 0x20 is 0. A mask with a gap such as 0x05 gives 0x05 & 0x06
    // = 4 and is refused. For a full 32-bit mask the addition wraps to 0, which also passes.
    return (shifted & (shifted + 1)) != 0 ? MaskFault::NotOneRun : MaskFault::None;
}

bool MasksOverlap(const TBitFields& masks) noexcept {
    return (masks.Red & masks.Green) != 0 || (masks.Red & masks.Blue) != 0 ||
           (masks.Green & masks.Blue) != 0;
}

const char* CheckMasks(int bitCount, const TBitFields& masks) noexcept {
    // Has to be tested first, because CheckMask treats any bit count other than 16 as 32. The
    // reasons returned are string literals, so the caller must not free them.
    if (bitCount != 16 && bitCount != 32) return "custom formats have 16 or 32 bits per pixel";
    for (const std::uint32_t mask : {masks.Red, masks.Green, masks.Blue}) {
        switch (CheckMask(bitCount, mask)) {
            case MaskFault::OutsidePixel:
                return "a colour mask reaches beyond the pixel's bits";
            case MaskFault::NotOneRun:
                return "a colour mask is not one run of bits";
            case MaskFault::None:
                break;
        }
    }
    if (MasksOverlap(masks)) return "colour masks overlap";
    return nullptr;
}

// ---- raw values ----

std::uint32_t ReadPixelValue(const std::uint8_t* row, int x, int bitCount) noexcept {
    switch (bitCount) {
        case 1:
            // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1.
            return static_cast<std::uint32_t>(row[x >> 3] >> (7 - (x & 7))) & 1u;
        case 4:
            // The even pixel of a pair is the high half of the byte: x = 2 and x = 3 are the high
            // and low halves of byte 1.
            return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
        case 8:
            return row[x];
        case 16:
            return row[2 * x] | (std::uint32_t{row[2 * x + 1]} << 8);
        case 24:
            return row[3 * x] | (std::uint32_t{row[3 * x + 1]} << 8) |
                   (std::uint32_t{row[3 * x + 2]} << 16);
        case 32: {
            std::uint32_t v;
            // Copied rather than read through a cast pointer, so the row needs no particular
            // alignment.
            std::memcpy(&v, row + 4 * x, 4);
            return v;
        }
        default:
            return 0;
    }
}

void FillPixelValues(std::uint8_t* row, int x0, int x1, std::uint32_t value,
                     int bitCount) noexcept {
    // Also keeps a negative width from turning into a huge size_t in the cases below.
    if (x1 <= x0) return;
    switch (bitCount) {
        case 1: {
            const std::uint8_t bit = value & 1u;
            for (int x = x0; x < x1; ++x) {
                const std::uint8_t m = static_cast<std::uint8_t>(0x80u >> (x & 7));
                row[x >> 3] =
                    static_cast<std::uint8_t>(bit ? (row[x >> 3] | m) : (row[x >> 3] & ~m));
            }
            break;
        }
        case 4: {
            const unsigned v = value & 0x0Fu;
            for (int x = x0; x < x1; ++x) {
                std::uint8_t& byte = row[x >> 1];
                byte = (x & 1) ? static_cast<std::uint8_t>((byte & 0xF0u) | v)
                               : static_cast<std::uint8_t>((byte & 0x0Fu) | (v << 4));
            }
            break;
        }
        case 8:
            std::memset(row + x0, static_cast<int>(value & 0xFFu),
                        static_cast<std::size_t>(x1 - x0));
            break;
        case 16:
        case 24:
        case 32: {
            // One pixel written, then the filled part copied onto what follows it, doubling each
            // time: a few copies of the whole span rather than a store per byte.
            const auto size = static_cast<std::size_t>(bitCount / 8);
            std::uint8_t* const first = row + size * static_cast<std::size_t>(x0);
            const std::size_t total = size * static_cast<std::size_t>(x1 - x0);
            const std::uint8_t pixel[4] = {
                static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
            // Only the bytes the pixel really has are compared, so at 24 bits the top byte of
            // value plays no part. White or black, for example, becomes a single memset.
            if (std::all_of(pixel + 1, pixel + size,
                            [&](std::uint8_t b) { return b == pixel[0]; })) {
                std::memset(first, pixel[0], total);
                break;
            }
            std::memcpy(first, pixel, size);
            for (std::size_t done = size; done < total;) {
                // Never more than is already filled, so source and target cannot overlap, as
                // memcpy requires. Ten 24-bit pixels take one of 3 bytes, then copies of 3, 6, 12
                // and 6, which make 30. Each copy starts on a pixel boundary, so the byte order
                // within pixels holds.
                const std::size_t step = std::min(done, total - done);
                std::memcpy(first + done, first, step);
                done += step;
            }
            break;
        }
        default:
            break;
    }
}

void CopyPixelValues(const std::uint8_t* src, int srcX, std::uint8_t* dst, int dstX, int count,
                     int bitCount) noexcept {
    if (count <= 0) return;
    if (bitCount >= 8) {
        const std::size_t bytes = static_cast<std::size_t>(bitCount / 8);
        std::memcpy(dst + bytes * static_cast<std::size_t>(dstX),
                    src + bytes * static_cast<std::size_t>(srcX),
                    bytes * static_cast<std::size_t>(count));
        return;
    }
    // At 1 and 4 bits the two spans may start at different places within a byte, so pixels move
    // one at a time, and those outside the target span keep their values.
    for (int i = 0; i < count; ++i)
        FillPixelValues(dst, dstX + i, dstX + i + 1, ReadPixelValue(src, srcX + i, bitCount),
                        bitCount);
}

}  // namespace vcl
