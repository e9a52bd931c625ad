#pragma once
// The counting pass of GetHistoGram: red, green, blue and brightness counts of BGR888 rows.
#include <array>
#include <cstdint>

#include "hgm/channel_histogram.h"
#include "hgm/picture_analysis.h"

namespace hgm::detail {

// Fixed-size counters (about 24 KB, meant to live on the stack). Each channel is counted in four
// interleaved sets, pixel x going to set x % 4, so that runs of equal pixels (flat areas, smooth
// gradients) do not make every increment wait for the previous store to the same counter.
// Brightness is counted by R + G + B and folded into levels at the end, which takes the division
// by 3 out of the per-pixel work. The counters are 32 bits for speed; before any of them could
// wrap they are added into 64-bit totals and start again, so a picture of 2^32 pixels and more
// is counted right.
class ChannelTally {
  public:
    ChannelTally() noexcept;

    // Counts `width` pixels of 3 bytes each, in the order blue, green, red.
    void AddBgrRow(const std::uint8_t* row, int width) noexcept;

    // Counts `count` pixels of one colour (at most the 2^31 - 1 pixels of a picture in all).
    void AddPixels(std::uint8_t blue, std::uint8_t green, std::uint8_t red,
                   std::uint32_t count) noexcept {
        sets_[0][kBlue + blue] += count;
        sets_[0][kGreen + green] += count;
        sets_[0][kRed + red] += count;
        sets_[0][kSum + blue + green + red] += count;
    }

    // Adds the counts into the arrays entry by entry. Adding, not storing, keeps the result right
    // when the same array is passed for two channels: it then holds both channels' counts.
    void AddTo(TChannelCounts& red, TChannelCounts& green, TChannelCounts& blue,
               TChannelCounts& bright) const noexcept;
    // The same in full: counts red, green, blue, bright, each of 64 bits.
    void AddTo(std::array<LevelCounts, 4>& counts) const noexcept;

  private:
    // Adds the 32-bit sets into wide_ and clears them.
    void Spill() noexcept;
    // The count of one entry of the tables, the sets and wide_ together.
    std::uint64_t Entry(int at) const noexcept;

    static constexpr int kSets = 4;
    // One set holds blue, green, red (256 each) and the sums R + G + B (0..765, padded). A set's
    // tables are adjacent and sets are not 4 KB apart, so counters of equal levels in different
    // tables do not alias in the load/store unit.
    static constexpr int kBlue = 0;
    static constexpr int kGreen = 256;
    static constexpr int kRed = 512;
    static constexpr int kSum = 768;
    static constexpr int kSetStride = kSum + 768 + 16;
    std::uint32_t sets_[kSets][kSetStride];
    std::uint64_t wide_[kSetStride];
    std::uint64_t pending_ = 0;  // pixels counted in sets_ since they were last spilled
};

}  // namespace hgm::detail
