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

}  // namespace fixtures
