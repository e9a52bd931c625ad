/*
 * Counts the samples of pixel rows into the interleaved counter sets of TallySets and adds the
 * sets together on request. The row functions of ChannelTally pick a layout and share one loop,
 * Count; LevelTally does the same work for a single sample. Which set a pixel lands in has no
 * effect on the result, because AddTo sums them all. AddTo clears nothing, so calling it twice on
 * the same arrays adds the counts twice.
 */
#include "histogram_tally.h"

#include <cstring>

namespace hgm::detail {

namespace {

// Where a pixel's samples lie, fixed when the layout is one of the common ones so that the
// compiler knows the offsets, or any strides otherwise.
template <std::ptrdiff_t StepBytes, std::ptrdiff_t RedOffset, std::ptrdiff_t BlueOffset>
struct FixedLayout {
    static constexpr std::ptrdiff_t Step() noexcept { return StepBytes; }
    static constexpr std::ptrdiff_t Red() noexcept { return RedOffset; }
    static constexpr std::ptrdiff_t Green() noexcept { return 1; }
    static constexpr std::ptrdiff_t Blue() noexcept { return BlueOffset; }
};
// Offsets are relative to the red sample and may be negative: blue, green, red bytes can be read
// from the red one with a sample stride of -1.
class StridedLayout {
  public:
    StridedLayout(std::ptrdiff_t step, std::ptrdiff_t sample) noexcept
        : step_(step), sample_(sample) {}
    std::ptrdiff_t Step() const noexcept { return step_; }
    static constexpr std::ptrdiff_t Red() noexcept { return 0; }
    std::ptrdiff_t Green() const noexcept { return sample_; }
    std::ptrdiff_t Blue() const noexcept { return 2 * sample_; }

  private:
    std::ptrdiff_t step_;
    std::ptrdiff_t sample_;
};

}  // namespace

template <class Layout>
void ChannelTally::Count(const std::uint8_t* p, int width, const Layout& layout) noexcept {
    // A negative width would turn into a huge unsigned number in Reserve.
    if (width <= 0) return;
    // Must come before the counting: it spills the 32-bit counters if this row could take them
    // past the limit. A pixel raises any one counter at most once, so the width is enough room.
    sets_.Reserve(static_cast<std::uint64_t>(width));
    constexpr int kSets = decltype(sets_)::kSets;
    int x = 0;
    for (; x + kSets <= width; x += kSets, p += kSets * layout.Step()) {
#pragma GCC unroll 4
        for (int set = 0; set < kSets; ++set) {
            const std::uint8_t* const q = p + set * layout.Step();
            const unsigned b = q[layout.Blue()];
            const unsigned g = q[layout.Green()];
            const unsigned r = q[layout.Red()];
            std::uint32_t* const t = sets_.Set(set);
            // Blue 10, green 20, red 30 raises entries 10, 276, 542 and, for the sum 60, 828.
            ++t[kBlue + b];
            ++t[kGreen + g];
            ++t[kRed + r];
            ++t[kSum + b + g + r];
        }
    }
    // Fewer than kSets pixels remain, so they all go to the first set.
    std::uint32_t* const t = sets_.Set(0);
    for (; x < width; ++x, p += layout.Step()) {
        const unsigned b = p[layout.Blue()];
        const unsigned g = p[layout.Green()];
        const unsigned r = p[layout.Red()];
        ++t[kBlue + b];
        ++t[kGreen + g];
        ++t[kRed + r];
        ++t[kSum + b + g + r];
    }
}

void ChannelTally::AddBgrRow(const std::uint8_t* row, int width) noexcept {
    Count(row, width, FixedLayout<3, 2, 0>{});
}

void ChannelTally::AddRgbRow(const std::uint8_t* row, int width, std::ptrdiff_t pixelStride,
                             std::ptrdiff_t sampleStride) noexcept {
    if (sampleStride == 1 && pixelStride == 3) {
        Count(row, width, FixedLayout<3, 0, 2>{});
    } else if (sampleStride == 1 && pixelStride == 4) {
        // The fourth byte of each pixel is skipped, not counted.
        Count(row, width, FixedLayout<4, 0, 2>{});
    } else {
        Count(row, width, StridedLayout(pixelStride, sampleStride));
    }
}

void ChannelTally::AddTo(TChannelCounts& red, TChannelCounts& green, TChannelCounts& blue,
                         TChannelCounts& bright) const noexcept {
    // The unit's counts are 32 bits: a larger count keeps its low 32 bits, as 32-bit adding does.
    std::array<LevelCounts, 4> wide{};
    AddTo(wide);
    for (std::size_t v = 0; v < 256; ++v) {
        // A count of 2^32 + 5 thus adds 5.
        red[v] += static_cast<std::int32_t>(static_cast<std::uint32_t>(wide[0][v]));
        green[v] += static_cast<std::int32_t>(static_cast<std::uint32_t>(wide[1][v]));
        blue[v] += static_cast<std::int32_t>(static_cast<std::uint32_t>(wide[2][v]));
        bright[v] += static_cast<std::int32_t>(static_cast<std::uint32_t>(wide[3][v]));
    }
}

void ChannelTally::AddTo(std::array<LevelCounts, 4>& counts) const noexcept {
    sets_.AddTo(kRed, std::span(counts[0]));
    sets_.AddTo(kGreen, std::span(counts[1]));
    sets_.AddTo(kBlue, std::span(counts[2]));
    std::array<std::uint64_t, kSums> sums{};
    sets_.AddTo(kSum, std::span(sums));
    // Brightness v is every sum whose quotient by 3 is v.
    for (std::size_t v = 0; v < 256; ++v) {
        // Sums 99, 100 and 101 all fall in level 33. Level 255 reads entries 765 to 767, of which
        // the last two stay zero because no sum exceeds 765.
        counts[3][v] += sums[3 * v] + sums[3 * v + 1] + sums[3 * v + 2];
    }
}

void LevelTally::AddRow(const std::uint8_t* row, int width, std::ptrdiff_t step) noexcept {
    if (width <= 0) return;
    sets_.Reserve(static_cast<std::uint64_t>(width));
    constexpr int kSets = TallySets<256>::kSets;
    std::uint32_t* const a = sets_.Set(0);
    std::uint32_t* const b = sets_.Set(1);
    std::uint32_t* const c = sets_.Set(2);
    std::uint32_t* const d = sets_.Set(3);
    const std::uint8_t* p = row;
    int x = 0;
    // Adjacent samples get their own loop, where the offsets are constants; the other one
    // multiplies by a step known only at run time.
    if (step == 1) {
        for (; x + kSets <= width; x += kSets, p += kSets) {
            ++a[p[0]];
            ++b[p[1]];
            ++c[p[2]];
            ++d[p[3]];
        }
    } else {
        for (; x + kSets <= width; x += kSets, p += kSets * step) {
            ++a[p[0]];
            ++b[p[step]];
            ++c[p[2 * step]];
            ++d[p[3 * step]];
        }
    }
    // The remainder goes to the first set: a width of 10 makes two rounds of four and leaves two
    // samples here.
    for (; x < width; ++x, p += step) ++a[*p];
}

void LevelTally::AddTo(LevelCounts& counts) const noexcept {
    sets_.AddTo(0, std::span(counts));
}

}  // namespace hgm::detail
