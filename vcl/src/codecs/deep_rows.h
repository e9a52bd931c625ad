#pragma once
// The stored samples of a deeper picture for a sink that asks for them (TPictureSink::DeepRows):
// a decoder states them in the layout before Begin and fills a DeepBand beside each band of 8-bit
// rows, delivering it first. Nothing is held for a sink that wants none.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vcl/picture_sink.h"

namespace vcl {

// Sets the layout's deep fields for a picture of `bits` a sample, when there are more than 8 and
// the sink wants them, and adds a band of `bandRows` deep rows to what the decoder holds.
inline void OfferDeepRows(const TPictureSink& sink, TPictureLayout& layout, int bits, bool alpha,
                          int bandRows) {
    if (bits <= 8 || bits > 16 || !sink.WantsDeepRows()) return;
    layout.DeepBits = bits;
    layout.DeepChannels = alpha ? 4 : 3;
    const std::uint64_t bytes = std::uint64_t{2} * static_cast<std::uint64_t>(layout.DeepChannels) *
                                static_cast<std::uint64_t>(layout.Width) *
                                static_cast<std::uint64_t>(bandRows > 0 ? bandRows : 0);
    layout.DecoderBytes =
        layout.DecoderBytes > UINT64_MAX - bytes ? UINT64_MAX : layout.DecoderBytes + bytes;
}

class DeepBand {
  public:
    // Bands of up to `maxRows` rows; inactive (and empty) when the layout has no deep rows.
    DeepBand(TPictureSink& sink, const TPictureLayout& layout, int maxRows)
        : sink_(sink),
          rowWords_(static_cast<std::size_t>(layout.DeepChannels) *
                    static_cast<std::size_t>(layout.Width)) {
        if (layout.DeepBits > 0 && maxRows > 0) {
            words_.resize(rowWords_ * static_cast<std::size_t>(maxRows));
        }
    }

    bool Active() const noexcept { return !words_.empty(); }
    std::uint16_t* Row(int i) noexcept {
        return words_.data() + rowWords_ * static_cast<std::size_t>(i);
    }
    // Rows [y, y + count) of the band, filled from Row(0) on.
    void Deliver(int y, int count) {
        if (Active() && count > 0) {
            sink_.DeepRows(y, count, words_.data(), static_cast<std::ptrdiff_t>(rowWords_));
        }
    }

  private:
    TPictureSink& sink_;
    std::size_t rowWords_;
    std::vector<std::uint16_t> words_;
};

}  // namespace vcl
