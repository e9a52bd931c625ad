/*
 * Shrinks an image to a small picture by averaging, without holding the image itself. The
 * constructor fixes the grid size and zeroes the sums; AddRow then adds each source row to the
 * cells it falls in, and BgrPixels divides the sums into rounded means. The sums are kept as
 * integers until then, so the order of rows has no effect on the result. Once a row has come with
 * alpha, the colour sums are weighted by it and BgrPixels blends them over a checkerboard. CopyTo
 * puts those same pixels into a bitmap.
 */
#include "report/thumbnail.h"

#include <algorithm>
#include <cstring>

#include "vcl/bitmap.h"
#include "vcl/exception.h"

namespace hgm::cli {
namespace {

// Rounds to nearest, but never below 1, so a very thin image keeps a side: length 3 with longSide
// 1000 and maxSide 160 gives (480 + 500) / 1000 = 0, raised to 1.
int Scaled(int length, int longSide, int maxSide) {
    if (longSide <= maxSide) return length;
    const auto scaled = (static_cast<std::int64_t>(length) * maxSide + longSide / 2) / longSide;
    return static_cast<int>(std::max<std::int64_t>(1, scaled));
}

}  // namespace

Thumbnail::Thumbnail(int width, int height, int maxSide)
    : sourceWidth_(width), sourceHeight_(height) {
    if (width < 1 || height < 1 || maxSide < 1) {
        throw vcl::EInvalidOperation("a thumbnail needs an image of at least one pixel");
    }
    const int longSide = std::max(width, height);
    width_ = Scaled(width, longSide, maxSide);
    height_ = Scaled(height, longSide, maxSide);
    const auto cells = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    sums_.assign(cells * 3, 0);
    counts_.assign(cells, 0);
}

void Thumbnail::AddRow(int y, const std::uint8_t* bgrRow, const std::uint8_t* alpha) {
    if (y < 0 || y >= sourceHeight_) return;
    // Allocated on the first row with alpha; BgrPixels takes a non-empty alphaSums_ as the sign
    // that sums_ is weighted.
    if (alpha && alphaSums_.empty()) alphaSums_.assign(counts_.size(), 0);
    // As height_ never exceeds sourceHeight_, every thumbnail row receives at least one image row.
    const auto ty =
        static_cast<std::size_t>(static_cast<std::int64_t>(y) * height_ / sourceHeight_);
    std::uint64_t* sums = sums_.data() + ty * static_cast<std::size_t>(width_) * 3;
    std::uint64_t* counts = counts_.data() + ty * static_cast<std::size_t>(width_);
    // Walk the row block by block: each thumbnail column covers image columns [x0, x1).
    int x = 0;
    for (int tx = 0; tx < width_; ++tx) {
        // Ten columns shrunk to four end at 2, 5, 7 and 10: blocks differ in width, but none is
        // empty and the last ends at the image's edge.
        const int x1 =
            static_cast<int>((static_cast<std::int64_t>(tx) + 1) * sourceWidth_ / width_);
        std::uint64_t b = 0, g = 0, r = 0, a = 0;
        const int x0 = x;
        const auto at = static_cast<std::size_t>(tx);
        if (alpha) {
            for (; x < x1; ++x) {
                const std::uint8_t* px = bgrRow + static_cast<std::size_t>(x) * 3;
                const std::uint64_t weight = alpha[x];
                b += px[0] * weight;
                g += px[1] * weight;
                r += px[2] * weight;
                a += weight;
            }
            alphaSums_[ty * static_cast<std::size_t>(width_) + at] += a;
        }
        // With alpha, x has already reached x1 and this loop does nothing.
        for (; x < x1; ++x) {
            const std::uint8_t* px = bgrRow + static_cast<std::size_t>(x) * 3;
            b += px[0];
            g += px[1];
            r += px[2];
        }
        sums[at * 3] += b;
        sums[at * 3 + 1] += g;
        sums[at * 3 + 2] += r;
        counts[at] += static_cast<std::uint64_t>(x1 - x0);
    }
}

std::vector<std::uint8_t> Thumbnail::BgrPixels() const {
    std::vector<std::uint8_t> pixels(sums_.size());
    if (!alphaSums_.empty()) {
        // The mean of the block's colours weighted by their alpha, over the square's grey by
        // what the block leaves uncovered.
        for (std::size_t i = 0; i < counts_.size(); ++i) {
            // What the alpha sum would be if every pixel were opaque; the shortfall is the share
            // of grey. Four black pixels with alpha sum 510 over light grey give (0 + 255 * 510 +
            // 510) / 1020 = 128.
            const std::uint64_t whole = counts_[i] * 255;
            const auto tx = static_cast<int>(i % static_cast<std::size_t>(width_));
            const auto ty = static_cast<int>(i / static_cast<std::size_t>(width_));
            const std::uint64_t grey =
                (tx / kCheckerSide + ty / kCheckerSide) % 2 == 0 ? kCheckerLight : kCheckerDark;
            for (std::size_t c = 0; c < 3; ++c) {
                pixels[i * 3 + c] =
                    whole == 0
                        ? static_cast<std::uint8_t>(grey)
                        : static_cast<std::uint8_t>(
                              (sums_[i * 3 + c] + grey * (whole - alphaSums_[i]) + whole / 2) /
                              whole);
            }
        }
        return pixels;
    }
    for (std::size_t i = 0; i < counts_.size(); ++i) {
        const std::uint64_t n = counts_[i];
        for (std::size_t c = 0; c < 3; ++c) {
            pixels[i * 3 + c] =
                static_cast<std::uint8_t>(n == 0 ? 0 : (sums_[i * 3 + c] + n / 2) / n);
        }
    }
    return pixels;
}

void Thumbnail::CopyTo(vcl::TBitmap& bitmap) const {
    const std::vector<std::uint8_t> pixels = BgrPixels();
    vcl::TBitmap made;
    made.SetPixelFormat(vcl::pf24bit);
    made.SetSize(width_, height_);
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 3;
    for (int y = 0; y < height_; ++y) {
        // The source rows are packed without padding, so each is copied separately to where the
        // bitmap keeps it.
        std::memcpy(made.ScanLine(y), pixels.data() + static_cast<std::size_t>(y) * rowBytes,
                    rowBytes);
    }
    bitmap.Assign(made);
}

}  // namespace hgm::cli
