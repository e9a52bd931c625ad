#pragma once
// The counting pass of GetHistoGram: red, green, blue and brightness counts of BGR888 rows, and
// of pixels read where they lie in any layout.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "hgm/channel_histogram.h"
#include "hgm/picture_analysis.h"

namespace hgm::detail {

// Counters of `Entries` entries in `SetCount` interleaved sets of 32 bits, which a tally adds
// to in turn so that runs of equal pixels (flat areas, smooth gradients) do not make every
// increment wait for the previous store to the same counter. Before any of them could wrap they
// are added into 64-bit totals and start again, so a picture of 2^32 pixels and more is counted
// right.
template <std::size_t Entries, int SetCount = 4>
class TallySets {
  public:
    static constexpr int kSets = SetCount;

    TallySets() noexcept { std::memset(sets_, 0, sizeof sets_); }
    // Makes room for `pixels` more increments of any one counter.
    void Reserve(std::uint64_t pixels) noexcept {
        // Spilling long before 2^32 costs nothing measurable (a few thousand additions per 16 M
        // pixels) and means every picture of some size goes through it, not only those too
        // large to test.
        constexpr std::uint64_t kSpillPixels = std::uint64_t{1} << 24;
        if (pending_ + pixels > kSpillPixels && pending_ > 0) Spill();
        pending_ += pixels;
    }
    std::uint32_t* Set(int set) noexcept { return sets_[static_cast<std::size_t>(set)]; }
    // Adds the counts of entries [from, from + Length), the sets' and the wide totals' together,
    // into `totals`. (A fixed count lets the compiler add many at a time.) The sets' counters of
    // one entry come to less than 2^32: to at most the pixels counted since the last spill.
    template <std::size_t Length>
    void AddTo(std::size_t from, std::span<std::uint64_t, Length> totals) const noexcept {
        for (std::size_t i = 0; i < Length; ++i) {
            std::uint32_t count = 0;
            for (const auto& set : sets_) count += set[from + i];
            totals[i] += count;
        }
        if (!spilled_) return;
        for (std::size_t i = 0; i < Length; ++i) totals[i] += wide_[from + i];
    }

  private:
    void Spill() noexcept {
        if (!spilled_) std::memset(wide_, 0, sizeof wide_);
        spilled_ = true;
        for (auto& t : sets_) {
            for (std::size_t at = 0; at < Entries; ++at) wide_[at] += t[at];
        }
        std::memset(sets_, 0, sizeof sets_);
        pending_ = 0;
    }

    std::uint32_t sets_[static_cast<std::size_t>(kSets)][Entries];
    std::uint64_t wide_[Entries];  // cleared at the first spill: a small picture never needs it
    bool spilled_ = false;
    std::uint64_t pending_ = 0;  // pixels counted in sets_ since they were last spilled
};

// Fixed-size counters (about 25 KB, meant to live on the stack) of each channel, in two sets
// rather than the usual four: with four, a flat picture counted at two thirds of the speed and a
// small one spent twice as long clearing and adding up the tables; noisy ones count alike.
// Brightness is counted by R + G + B and folded into levels at the end, which takes the
// division by 3 out of the per-pixel work.
class ChannelTally {
  public:
    // Counts `width` pixels of 3 bytes each, in the order blue, green, red.
    void AddBgrRow(const std::uint8_t* row, int width) noexcept;
    // Counts `width` pixels read in place, pixel x at row + x * pixelStride (any value), its red
    // there, its green `sampleStride` bytes on and its blue twice that.
    void AddRgbRow(const std::uint8_t* row, int width, std::ptrdiff_t pixelStride,
                   std::ptrdiff_t sampleStride) noexcept;

    // Counts `count` pixels of one colour (at most the 2^31 - 1 pixels of a picture in all).
    void AddPixels(std::uint8_t blue, std::uint8_t green, std::uint8_t red,
                   std::uint32_t count) noexcept {
        std::uint32_t* const t = sets_.Set(0);
        t[kBlue + blue] += count;
        t[kGreen + green] += count;
        t[kRed + red] += count;
        t[kSum + blue + green + red] += count;
    }

    // Adds the counts into the arrays entry by entry. Adding, not storing, keeps the result right
    // when the same array is passed for two channels: it then holds both channels' counts.
    void AddTo(TChannelCounts& red, TChannelCounts& green, TChannelCounts& blue,
               TChannelCounts& bright) const noexcept;
    // The same in full: counts red, green, blue, bright, each of 64 bits.
    void AddTo(std::array<LevelCounts, 4>& counts) const noexcept;

  private:
    template <class Layout>
    void Count(const std::uint8_t* p, int width, const Layout& layout) noexcept;

    // One set holds blue, green, red (256 each) and the sums R + G + B (0..765, padded). A set's
    // tables are adjacent and sets are not 4 KB apart, so counters of equal levels in different
    // tables do not alias in the load/store unit.
    static constexpr std::size_t kBlue = 0;
    static constexpr std::size_t kGreen = 256;
    static constexpr std::size_t kRed = 512;
    static constexpr std::size_t kSum = 768;
    static constexpr std::size_t kSums = 768;  // 766 used
    static constexpr std::size_t kSetStride = kSum + kSums + 16;
    TallySets<kSetStride, 2> sets_;
};

// The counts of one sample's 256 levels (a grey picture's, or alpha's), read in place.
class LevelTally {
  public:
    // Counts `width` samples, sample x at row + x * step (any value).
    void AddRow(const std::uint8_t* row, int width, std::ptrdiff_t step) noexcept;
    void AddTo(LevelCounts& counts) const noexcept;

  private:
    TallySets<256> sets_;
};

}  // namespace hgm::detail
