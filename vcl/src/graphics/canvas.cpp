#include "vcl/canvas.h"

#include <algorithm>
#include <cstdint>

#include "graphics/bitmap_image.h"
#include "graphics/gdi_objects.h"
#include "vcl/bitmap.h"

namespace vcl {

TCanvas::TCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}

TCanvas::~TCanvas() {
    if (dc_ != nullptr) DeleteCanvasDC(dc_);
}

void TCanvas::FillRect(const TRect& rect) {
    FillImageRect(bitmap_.Image(), rect, brush_.Color);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (x2 == x1 || y2 == y1) return;
    BitmapImage& image = bitmap_.Image();
    FillImageRect(image, TRect{x1 + 1, y1 + 1, x2 - 1, y2 - 1}, brush_.Color);
    FillImageRect(image, TRect{x1, y1, x2, y1 + 1}, pen_.Color);
    FillImageRect(image, TRect{x1, y2 - 1, x2, y2}, pen_.Color);
    FillImageRect(image, TRect{x1, y1, x1 + 1, y2}, pen_.Color);
    FillImageRect(image, TRect{x2 - 1, y1, x2, y2}, pen_.Color);
}

void TCanvas::MoveTo(int x, int y) noexcept {
    penPos_ = TPoint{x, y};
}

void TCanvas::LineTo(int x, int y) {
    const TPoint from = penPos_;
    penPos_ = TPoint{x, y};
    const std::int64_t dx = std::int64_t{x} - from.X;
    const std::int64_t dy = std::int64_t{y} - from.Y;
    if (dx == 0 && dy == 0) return;
    BitmapImage& image = bitmap_.Image();
    // Straight lines are spans: the start pixel is in, the end pixel out.
    // Edges in 64 bits: a line along INT_MAX has its far edge beyond int.
    const std::int64_t x64 = x, y64 = y, fromX = from.X, fromY = from.Y;
    if (dy == 0) {
        if (dx > 0) {
            FillImageRect(image, fromX, y64, x64, y64 + 1, pen_.Color);
        } else {
            FillImageRect(image, x64 + 1, y64, fromX + 1, y64 + 1, pen_.Color);
        }
        return;
    }
    if (dx == 0) {
        if (dy > 0) {
            FillImageRect(image, x64, fromY, x64 + 1, y64, pen_.Color);
        } else {
            FillImageRect(image, x64, y64 + 1, x64 + 1, fromY + 1, pen_.Color);
        }
        return;
    }
    if (image.Width == 0 || image.Height == 0) return;

    // Bresenham along the major axis; only the steps whose major coordinate lies inside the
    // bitmap are walked, so a line far outside costs nothing.
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const std::int64_t major = xMajor ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
    const std::int64_t minor = xMajor ? (dy < 0 ? -dy : dy) : (dx < 0 ? -dx : dx);
    const int majorStep = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const int minorStep = (xMajor ? dy : dx) > 0 ? 1 : -1;
    const std::int64_t majorStart = xMajor ? from.X : from.Y;
    const std::int64_t minorStart = xMajor ? from.Y : from.X;
    const std::int64_t majorSize = xMajor ? image.Width : image.Height;
    const std::int64_t minorSize = xMajor ? image.Height : image.Width;

    std::int64_t first = 0;
    std::int64_t last = major;  // exclusive: the end pixel is not drawn
    if (majorStep > 0) {
        first = std::max(first, -majorStart);
        last = std::min(last, majorSize - majorStart);
    } else {
        first = std::max(first, majorStart - majorSize + 1);
        last = std::min(last, majorStart + 1);
    }
    if (first >= last) return;

    image.MakeUnique();
    RowEncoder encoder(image.Layout());
    const std::uint32_t value = encoder.Value(pen_.Color);
    // Minor offset at step i is round(i * minor / major), kept as quotient and remainder.
    const std::int64_t twoMajor = 2 * major;
    // The first numerator can exceed 64 bits when the line spans the whole int range.
    const __int128 numerator = static_cast<__int128>(2 * first) * minor + major;
    auto q = static_cast<std::int64_t>(numerator / twoMajor);
    auto r = static_cast<std::int64_t>(numerator % twoMajor);
    for (std::int64_t i = first; i < last; ++i) {
        const std::int64_t a = majorStart + majorStep * i;
        const std::int64_t b = minorStart + minorStep * q;
        if (b >= 0 && b < minorSize) {
            const int px = static_cast<int>(xMajor ? a : b);
            const int py = static_cast<int>(xMajor ? b : a);
            FillPixelValues(image.OwnRow(py), px, px + 1, value, image.BitCount);
        }
        r += 2 * minor;
        if (r >= twoMajor) {
            r -= twoMajor;
            ++q;
        }
    }
}

void TCanvas::Draw(int x, int y, const TBitmap& graphic) {
    CopyImageRect(bitmap_.Image(), x, y, graphic.Image(), 0, 0, graphic.Width(), graphic.Height());
}

TColor TCanvas::Pixel(int x, int y) const {
    return ImagePixel(bitmap_.Image(), x, y);
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    SetImagePixel(bitmap_.Image(), x, y, color);
}

HDC TCanvas::Handle() {
    if (dc_ == nullptr) dc_ = CreateCanvasDC(bitmap_.Handle());
    return dc_;
}

}  // namespace vcl
