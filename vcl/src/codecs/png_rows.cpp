/*
 * Converts one row of PNG samples or palette indices into the matching bitmap row.
 * PngRowToBitmapRow picks a converter by kind, and each case works out how many bytes its
 * converter filled from the start of the target. That count is what lets one shared step at the
 * end zero the rest of the row. Nothing is kept here between calls, so a row's result depends on
 * its arguments alone.
 */
#include "codecs/png_rows.h"

#include <cstring>

#include "codecs/row_band.h"

namespace vcl {
namespace {

// Source and target never overlap (__restrict), so that the compiler may vectorise.
void GreyToBgr(const std::uint8_t* __restrict s, std::size_t n, std::uint8_t* __restrict t) {
    for (std::size_t x = 0; x < n; ++x) {
        t[3 * x] = t[3 * x + 1] = t[3 * x + 2] = s[x];
    }
}

void GreyAlphaToBgra(const std::uint8_t* __restrict s, std::size_t n, std::uint8_t* __restrict t) {
    for (std::size_t x = 0; x < n; ++x) {
        t[4 * x] = t[4 * x + 1] = t[4 * x + 2] = s[2 * x];
        t[4 * x + 3] = s[2 * x + 1];
    }
}

// Swaps the first and third byte of each pixel: 10, 20, 30, 40 becomes 30, 20, 10, 40.
void RgbaToBgra(const std::uint8_t* __restrict s, std::size_t n, std::uint8_t* __restrict t) {
    for (std::size_t x = 0; x < n; ++x) {
        t[4 * x] = s[4 * x + 2];
        t[4 * x + 1] = s[4 * x + 1];
        t[4 * x + 2] = s[4 * x];
        t[4 * x + 3] = s[4 * x + 3];
    }
}

// Packed indices copied as they are, the unused low bits of the last byte cleared.
std::size_t CopyPacked(const std::uint8_t* s, std::size_t width, int bits, std::uint8_t* t) {
    const std::size_t totalBits = width * static_cast<std::size_t>(bits);
    const std::size_t bytes = (totalBits + 7) / 8;
    std::memcpy(t, s, bytes);
    const int tail = static_cast<int>(totalBits % 8);
    // For 10 one-bit pixels, bytes is 2 and tail is 2: 0xFF00 >> 2 is 0x3FC0, and its low byte
    // 0xC0 keeps the top two bits.
    if (tail != 0) t[bytes - 1] &= static_cast<std::uint8_t>(0xFF00u >> tail);
    return bytes;
}

// Two-bit indices, four to a byte, widened to two 4-bit ones a byte.
std::size_t WidenTwoBit(const std::uint8_t* s, std::size_t width, std::uint8_t* t) {
    const std::size_t bytes = (width + 1) / 2;
    for (std::size_t j = 0; j < bytes; ++j) {
        const std::uint8_t in = s[j / 2];
        // Even target bytes take the source byte's upper two pixels, odd ones its lower two: 0x1B
        // gives 0x01, then 0x23.
        const int shift = (j % 2 == 0) ? 6 : 2;
        const int hi = (in >> shift) & 3;
        // An odd width has no partner for its last pixel, so that low nibble is 0 whatever the
        // source holds there.
        const int lo = 2 * j + 1 < width ? (in >> (shift - 2)) & 3 : 0;
        t[j] = static_cast<std::uint8_t>((hi << 4) | lo);
    }
    return bytes;
}

}  // namespace

void PngRowToBitmapRow(PngRowKind kind, const std::uint8_t* source, int width, std::uint8_t* target,
                       std::size_t targetBytes) noexcept {
    const auto n = static_cast<std::size_t>(width);
    std::size_t written = 0;
    switch (kind) {
        case PngRowKind::Grey8:
            GreyToBgr(source, n, target);
            written = 3 * n;
            break;
        case PngRowKind::Rgb8:
            RgbToBgr(source, n, target);
            written = 3 * n;
            break;
        case PngRowKind::GreyAlpha8:
            GreyAlphaToBgra(source, n, target);
            written = 4 * n;
            break;
        case PngRowKind::Rgba8:
            RgbaToBgra(source, n, target);
            written = 4 * n;
            break;
        case PngRowKind::Palette1:
            written = CopyPacked(source, n, 1, target);
            break;
        case PngRowKind::Palette2:
            written = WidenTwoBit(source, n, target);
            break;
        case PngRowKind::Palette4:
            written = CopyPacked(source, n, 4, target);
            break;
        case PngRowKind::Palette8:
            written = CopyPacked(source, n, 8, target);
            break;
    }
    // Five Rgb8 pixels with a targetBytes of 16 fill 15 bytes, which leaves one to clear.
    if (written < targetBytes) std::memset(target + written, 0, targetBytes - written);
}

}  // namespace vcl
