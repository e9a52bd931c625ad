#pragma once
// RowBand: a band of rows a decoder fills and hands to its sink in one Rows call. The rows are
// the sink's own (RowTarget) when it offers all of them evenly spaced, so a whole-bitmap sink
// gets its pixels written in place; otherwise they are a zeroed buffer of the band's own, whose
// row padding stays zero as long as the decoder writes only pixel bytes.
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
};

}  // namespace vcl
