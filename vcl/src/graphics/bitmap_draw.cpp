/*
 * Fills, reads and copies pixels directly in the rows of a BitmapImage. Coordinates are clipped to
 * the image first, and a fill or copy with nothing left returns before it touches the store.
 * Writing code calls MakeUnique before it takes a row, so images sharing the store keep their
 * pixels. Colours pass through a RowEncoder or RowDecoder, unless both sides store pixels alike or
 * a single pixel can be read straight from its bytes.
 */
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "graphics/bitmap_image.h"

namespace vcl {

void FillImageRect(BitmapImage& image, TRect rect, TColor color) {
    // Right and Bottom lie just outside the rectangle: Left -5 and Right 3 fill columns 0 to 2.
    const int x0 = std::max(rect.Left, 0);
    const int y0 = std::max(rect.Top, 0);
    const int x1 = std::min(rect.Right, image.Width);
    const int y1 = std::min(rect.Bottom, image.Height);
    if (x1 <= x0 || y1 <= y0) return;
    image.MakeUnique();
    RowEncoder encoder(image.Layout());
    const std::uint32_t value = encoder.Value(color);
    // Pixels here are whole bytes, so no neighbour's bits need to be preserved. Formats with fewer
    // than 16 bits go through FillPixelValues.
    if (x1 - x0 == 1 && image.BitCount >= 16 && image.BitCount % 8 == 0) {
        // A column one pixel wide (a chart's bar, a vertical line): its bytes stored directly,
        // which is most of the time of drawing a chart.
        const auto size = static_cast<std::size_t>(image.BitCount / 8);
        const std::size_t at = size * static_cast<std::size_t>(x0);
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* const pixel = image.OwnRow(y) + at;
            for (std::size_t k = 0; k < size; ++k) {
                // The lowest byte goes first: a 24-bit value $112233 is stored as 33, 22, 11.
                pixel[k] = static_cast<std::uint8_t>(value >> (8 * k));
            }
        }
        return;
    }
    for (int y = y0; y < y1; ++y) FillPixelValues(image.OwnRow(y), x0, x1, value, image.BitCount);
}

void FillImageRect(BitmapImage& image, std::int64_t left, std::int64_t top, std::int64_t right,
                   std::int64_t bottom, TColor color) {
    // A plain cast would wrap, turning 4294967301 into 5 and filling columns that were never
    // meant. Clamping keeps such an edge far outside the image.
    const auto clamp = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max()));
    };
    FillImageRect(image, TRect{clamp(left), clamp(top), clamp(right), clamp(bottom)}, color);
}

void SetImagePixel(BitmapImage& image, int x, int y, TColor color) {
    // One is added in 64 bits, because x or y may be the largest int. A pixel outside the image is
    // clipped away without an error.
    FillImageRect(image, x, y, std::int64_t{x} + 1, std::int64_t{y} + 1, color);
}

TColor ImagePixel(const BitmapImage& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.Width || y >= image.Height) return 0xFFFFFFFFu;
    // Single pixels are read in loops (tests, charts): skip building a row decoder where the
    // value can be read directly.
    const std::uint8_t* row = image.Row(y);
    switch (image.Format) {
        case pf1bit:
        case pf4bit:
        case pf8bit: {
            const std::uint32_t index = ReadPixelValue(row, x, image.BitCount);
            // An index without a palette entry reads as black.
            return index < image.Palette.size() ? ToColor(image.Palette[index]) : 0;
        }
        case pfDevice:
        case pf24bit:
            // Blue is stored first, so the pixel at x = 2 has blue in byte 6, green in 7 and red
            // in 8.
            return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        case pf32bit:
            return RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
        default:
            return RowDecoder(image.Layout()).ColorAt(row, x);
    }
}

// Clips against both images and then copies row by row. Parts outside either image are skipped,
// not filled.
void CopyImageRect(BitmapImage& dst, int dstX, int dstY, const BitmapImage& src, int srcX, int srcY,
                   int width, int height) {
    // Clip in 64 bits so that extreme coordinates cannot overflow.
    std::int64_t sx = srcX, sy = srcY, dx = dstX, dy = dstY, w = width, h = height;
    if (w <= 0 || h <= 0) return;
    // Cuts off the part below 0 and shifts the other side by as much: source x -3, destination x
    // 10 and width 8 become 0, 13 and 5.
    const auto clipLow = [&](std::int64_t& a, std::int64_t& b, std::int64_t& extent) {
        if (a < 0) {
            b -= a;
            extent += a;
            a = 0;
        }
    };
    clipLow(sx, dx, w);
    clipLow(sy, dy, h);
    // The first two calls can only raise dx and dy, and these can only raise sx and sy, so no
    // start is negative afterwards and one pass is enough.
    clipLow(dx, sx, w);
    clipLow(dy, sy, h);
    // The room left may be negative when a start lies beyond the far edge; the test below covers
    // that too.
    w = std::min({w, std::int64_t{src.Width} - sx, std::int64_t{dst.Width} - dx});
    h = std::min({h, std::int64_t{src.Height} - sy, std::int64_t{dst.Height} - dy});
    if (w <= 0 || h <= 0) return;

    // Copying within one image reads from the picture as it was before the copy.
    BitmapImage before;
    const BitmapImage* from = &src;
    if (&dst == &src) {
        // This only shares the store. MakeUnique below then finds a second holder and gives dst a
        // new copy, while before keeps the old pixels. The order matters: after MakeUnique,
        // overlapping areas would read rows already overwritten.
        before.AssignFrom(src);
        from = &before;
    }
    dst.MakeUnique();

    const int n = static_cast<int>(w);
    // Equal layouts, palettes included, let the raw values be copied without working out any
    // colours.
    if (SameLayout(*from, dst)) {
        for (std::int64_t y = 0; y < h; ++y) {
            CopyPixelValues(from->Row(static_cast<int>(sy + y)), static_cast<int>(sx),
                            dst.OwnRow(static_cast<int>(dy + y)), static_cast<int>(dx), n,
                            dst.BitCount);
        }
        return;
    }
    const RowDecoder decoder(from->Layout());
    RowEncoder encoder(dst.Layout());
    // One row in BGR form, three bytes a pixel, is reused for all rows between decoding and
    // encoding.
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(n) * 3);
    for (std::int64_t y = 0; y < h; ++y) {
        decoder.Decode(from->Row(static_cast<int>(sy + y)), static_cast<int>(sx), n, bgr.data());
        encoder.Encode(bgr.data(), n, dst.OwnRow(static_cast<int>(dy + y)), static_cast<int>(dx));
    }
}

}  // namespace vcl
