#pragma once
// Small in-memory bitmaps for tests, built and read through raw rows so that a test does not
// depend on the conversions it checks.
#include <cstdint>
#include <vector>

#include "vcl/bitmap.h"
#include "vcl/canvas.h"
#include "vcl/color.h"

namespace fixtures {

// A width x height pf24bit bitmap whose pixel (x, y) has colour colorAt(x, y).
template <class ColorAt>
void Paint24(vcl::TBitmap& bitmap, int width, int height, ColorAt colorAt) {
    bitmap.SetPixelFormat(vcl::pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const vcl::TColor c = colorAt(x, y);
            row[3 * x] = vcl::GetBValue(c);
            row[3 * x + 1] = vcl::GetGValue(c);
            row[3 * x + 2] = vcl::GetRValue(c);
        }
    }
}

// The colour of pixel (x, y) of a pf24bit (or pfDevice) bitmap, read from its row.
inline vcl::TColor Pixel24(const vcl::TBitmap& bitmap, int x, int y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    return vcl::RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
}

// Every pixel of a pf24bit bitmap, row by row.
inline std::vector<vcl::TColor> Pixels24(const vcl::TBitmap& bitmap) {
    std::vector<vcl::TColor> pixels;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) pixels.push_back(Pixel24(bitmap, x, y));
    return pixels;
}

// The raw stored value of pixel x of a row at the given bit count (index or little-endian word).
inline std::uint32_t RawPixel(const std::uint8_t* row, int x, int bits) {
    switch (bits) {
        case 1:
            return static_cast<std::uint32_t>(row[x / 8] >> (7 - x % 8)) & 1u;
        case 4:
            return x % 2 ? row[x / 2] & 0x0Fu : row[x / 2] >> 4;
        case 8:
            return row[x];
        case 16:
            return row[2 * x] | (std::uint32_t{row[2 * x + 1]} << 8);
        case 24:
            return row[3 * x] | (std::uint32_t{row[3 * x + 1]} << 8) |
                   (std::uint32_t{row[3 * x + 2]} << 16);
        case 32:
            return row[4 * x] | (std::uint32_t{row[4 * x + 1]} << 8) |
                   (std::uint32_t{row[4 * x + 2]} << 16) | (std::uint32_t{row[4 * x + 3]} << 24);
        default:
            return 0;
    }
}

// Writes a raw stored value into pixel x of a row.
inline void SetRawPixel(std::uint8_t* row, int x, int bits, std::uint32_t value) {
    switch (bits) {
        case 1: {
            const auto m = static_cast<std::uint8_t>(0x80u >> (x % 8));
            row[x / 8] = static_cast<std::uint8_t>(value ? row[x / 8] | m : row[x / 8] & ~m);
            break;
        }
        case 4:
            row[x / 2] =
                static_cast<std::uint8_t>(x % 2 ? (row[x / 2] & 0xF0u) | (value & 0xFu)
                                                : (row[x / 2] & 0x0Fu) | ((value & 0xFu) << 4));
            break;
        default:
            for (int k = 0; k < bits / 8; ++k)
                row[x * (bits / 8) + k] = static_cast<std::uint8_t>(value >> (8 * k));
            break;
    }
}

}  // namespace fixtures
