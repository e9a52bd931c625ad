#pragma once
// RowBand: a band of rows a decoder fills and hands to its sink in one Rows call. The rows are
// the sink's own (RowTarget) when it offers all of them evenly spaced, so a whole-bitmap sink
// gets its pixels written in place; otherwise they are a zeroed buffer of the band's own, whose
// row padding stays zero as long as the decoder writes only pixel bytes.
//
// DeliverRgbRows: 8-bit RGB rows that lie in memory (a mapped file) handed over as BGR bands,
// each band swapped straight from where the rows lie.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vcl/picture_sink.h"

namespace vcl {

class RowBand {
  public:
    // Bands of up to `maxRows` rows of `rowBytes` bytes each.
    RowBand(TPictureSink& sink, std::size_t rowBytes, int maxRows);

    // Starts the band of rows [y, y + count), count <= maxRows.
    void Start(int y, int count);
    // Starts a band of rows from y on, at most `most` (<= maxRows): as many as the sink offers
    // evenly spaced memory for, at least one, or `most` of the band's own when it offers none.
    // A sink that takes rows in bands of its own is filled in place this way, and can work on a
    // full band while the decoder fills the next. Count() tells how many were started.
    void StartUpTo(int y, int most);
    std::uint8_t* Row(int i) noexcept { return first_ + stride_ * i; }
    int Count() const noexcept { return count_; }
    // Passes the band's rows to the sink.
    void Deliver();

  private:
    TPictureSink& sink_;
    std::size_t rowBytes_;
    int maxRows_;
    std::vector<std::uint8_t> own_;
    std::uint8_t* first_ = nullptr;
    std::ptrdiff_t stride_ = 0;
    int y_ = 0;
    int count_ = 0;
    std::uint8_t* pending_ = nullptr;  // row pendingY_'s target, not in line with the band's
    int pendingY_ = 0;
};

// `n` pixels of RGB888 at `s` to BGR888 at `t`; the two must not overlap.
void RgbToBgr(const std::uint8_t* s, std::size_t n, std::uint8_t* t) noexcept;

// Rows of this many bytes at most in one band of DeliverRgbRows, where the sink offers no memory
// of its own.
inline constexpr std::size_t kRgbBandBytes = std::size_t{768} << 10;

// Hands rows [0, height) of `width` RGB888 pixels, row y at rowAt(y), to the sink as pf24bit
// rows of `rowBytes`, in bands swapped into the sink's own rows as far as it offers them (so that
// a sink counting on another thread counts one band while the next is swapped, which took less
// time than handing it bands to count on both threads); after each band, released(first, count)
// is told which rows are done, so that their memory may be given back.
template <class RowAt, class Released>
void DeliverRgbRows(TPictureSink& sink, int width, int height, std::size_t rowBytes,
                    const RowAt& rowAt, const Released& released) {
    const int bandRows = static_cast<int>(std::clamp<std::size_t>(
        kRgbBandBytes / std::max<std::size_t>(rowBytes, 1), 1, static_cast<std::size_t>(height)));
    RowBand band(sink, rowBytes, bandRows);
    const auto pixels = static_cast<std::size_t>(width);
    for (int y = 0, count = 0; y < height; y += count) {
        band.StartUpTo(y, std::min(bandRows, height - y));
        count = band.Count();
        for (int i = 0; i < band.Count(); ++i) {
            std::uint8_t* row = band.Row(i);
            RgbToBgr(rowAt(y + i), pixels, row);
            std::fill(row + 3 * pixels, row + rowBytes, std::uint8_t{0});
        }
        band.Deliver();
        released(y, count);
    }
}

}  // namespace vcl
