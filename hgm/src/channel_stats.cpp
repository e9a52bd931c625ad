#include "hgm/channel_stats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "hgm/picture_analysis.h"
#include "level_stats.h"

namespace hgm {
namespace {

// The methods' counts are signed 32-bit, the plain API's are unsigned 64-bit; one definition
// serves both.
std::int64_t CountAt(const TChannelCounts& counts, int level) noexcept {
    const std::int32_t n = counts[static_cast<std::size_t>(level)];
    return n > 0 ? n : 0;
}

std::int64_t CountAt(std::span<const std::uint64_t> counts, int level) noexcept {
    return static_cast<std::int64_t>(counts[static_cast<std::size_t>(level)]);
}

int Levels(const TChannelCounts& counts) noexcept {
    return static_cast<int>(counts.size());
}
int Levels(std::span<const std::uint64_t> counts) noexcept {
    return static_cast<int>(counts.size());
}

// Shares are compared in whole numbers (cumulative * 100 >= percent * total), so that a level
// that reaches a share exactly is the one reported, whatever the rounding of a division.
template <class Counts>
int LevelReaching(const Counts& counts, std::int64_t total, int percent) noexcept {
    if (total == 0) return 0;
    std::int64_t running = 0;
    for (int level = 0; level < Levels(counts); ++level) {
        running += CountAt(counts, level);
        if (running * 100 >= total * percent) return level;
    }
    return Levels(counts) - 1;
}

// The shares the statistics report, p1, p5, p25, median, p75, p95 and p99.
constexpr std::array<int, 7> kPercents = {1, 5, 25, 50, 75, 95, 99};

// -p log2 p's terms of the levels' shares p = n / total. A small picture's counts repeat a few
// values over and over, and log2 of each level was most of its statistics' cost: the terms of
// small counts are remembered for the call (the same value each time, so the sum is unchanged).
class EntropyTerms {
  public:
    explicit EntropyTerms(double total) noexcept : total_(total) {}

    double Of(std::int64_t n) noexcept {
        if (n >= kRemembered) return Term(n);
        const auto at = static_cast<std::size_t>(n);
        if (!known_[at]) {
            terms_[at] = Term(n);
            known_[at] = true;
        }
        return terms_[at];
    }

  private:
    double Term(std::int64_t n) const noexcept {
        const double p = static_cast<double>(n) / total_;
        return p * std::log2(p);
    }

    static constexpr std::int64_t kRemembered = 512;
    double total_;
    std::array<bool, kRemembered> known_{};
    std::array<double, kRemembered> terms_;  // read only where known_
};

// One channel's statistics in two passes over its counts: the total, the extremes, the peak and
// the mean, then the spread, the entropy and the shares around that mean. Levels without pixels
// change none of them and are passed over (a share reached at one would have been reached at
// the level before).
template <class Counts>
class ChannelPasses {
  public:
    explicit ChannelPasses(const Counts& counts) noexcept : counts_(counts) {}

    void First(int level) noexcept {
        const std::int64_t n = CountAt(counts_, level);
        if (n == 0) return;
        if (s_.pixels == 0) s_.min = level;
        s_.max = level;
        s_.pixels += n;
        weighted_ += static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(level);
        if (n > s_.peak) {
            s_.peak = n;
            s_.peakLevel = level;
        }
    }
    std::int64_t Pixels() const noexcept { return s_.pixels; }
    // The mean is the weighted sum over the pixels. Summed as doubles in level order, every
    // partial sum is a whole number a double holds exactly while pixels * (levels - 1) < 2^53,
    // and so equals the sum of whole numbers; past that it is summed as doubles.
    void Mean() noexcept {
        const auto total = static_cast<double>(s_.pixels);
        const auto top = static_cast<std::uint64_t>(Levels(counts_) - 1);
        if (static_cast<std::uint64_t>(s_.pixels) <=
            (std::uint64_t{1} << 53) / std::max<std::uint64_t>(top, 1)) {
            s_.mean = static_cast<double>(weighted_) / total;
            return;
        }
        double weighted = 0.0;
        for (int level = 0; level < Levels(counts_); ++level) {
            weighted += static_cast<double>(CountAt(counts_, level)) * level;
        }
        s_.mean = weighted / total;
    }

    void Second(int level, EntropyTerms& terms) noexcept {
        const std::int64_t n = CountAt(counts_, level);
        if (n == 0) return;
        // Around the mean rather than from the sum of squares, which loses digits to
        // cancellation.
        const double d = level - s_.mean;
        squares_ += static_cast<double>(n) * d * d;
        entropy_ -= terms.Of(n);
        // Shares are compared in whole numbers, as LevelReaching compares them.
        running_ += n;
        while (next_ < kPercents.size() && running_ * 100 >= s_.pixels * kPercents[next_]) {
            reached_[next_++] = level;
        }
    }
    ChannelStats Finish() noexcept {
        if (s_.pixels == 0) return s_;
        s_.stddev = std::sqrt(squares_ / static_cast<double>(s_.pixels));
        s_.entropy = entropy_ > 0.0 ? entropy_ : 0.0;  // a single level gives -0.0
        s_.p1 = reached_[0];
        s_.p5 = reached_[1];
        s_.p25 = reached_[2];
        s_.median = reached_[3];
        s_.p75 = reached_[4];
        s_.p95 = reached_[5];
        s_.p99 = reached_[6];
        return s_;
    }

  private:
    const Counts& counts_;
    ChannelStats s_;
    std::uint64_t weighted_ = 0;  // wraps only for more pixels than Mean sums this way
    double squares_ = 0.0;
    double entropy_ = 0.0;
    std::int64_t running_ = 0;
    std::size_t next_ = 0;
    std::array<int, kPercents.size()> reached_{};
};

template <class Counts>
ChannelStats StatsOf(const Counts& counts) noexcept {
    ChannelPasses<Counts> passes(counts);
    for (int level = 0; level < Levels(counts); ++level) passes.First(level);
    if (passes.Pixels() == 0) return passes.Finish();
    passes.Mean();
    EntropyTerms terms(static_cast<double>(passes.Pixels()));
    for (int level = 0; level < Levels(counts); ++level) passes.Second(level, terms);
    return passes.Finish();
}

}  // namespace

int LevelReachingPercent(const TChannelCounts& counts, int percent) noexcept {
    std::int64_t total = 0;
    for (int level = 0; level < Levels(counts); ++level) total += CountAt(counts, level);
    return LevelReaching(counts, total, percent);
}

ChannelStats ComputeChannelStats(const TChannelCounts& counts) noexcept {
    return StatsOf(counts);
}

ChannelStats ComputeLevelStats(const LevelCounts& counts) noexcept {
    return StatsOf(std::span<const std::uint64_t>(counts));
}

ChannelStats ComputeLevelStats(std::span<const std::uint64_t> counts) noexcept {
    return StatsOf(counts);
}

}  // namespace hgm

namespace hgm::detail {

std::array<ChannelStats, 4> ComputeFourLevelStats(
    const std::array<LevelCounts, 4>& counts) noexcept {
    using Span = std::span<const std::uint64_t>;
    // Four named channels, not an array of them, so that each one's sums stay in registers:
    // one channel's additions wait for their previous ones while the other channels' go on,
    // which takes most of the time out of a small picture's statistics. Each channel's sums are
    // taken in the same order as alone, so its results are the same to the last bit.
    const Span redCounts(counts[0]);
    const Span greenCounts(counts[1]);
    const Span blueCounts(counts[2]);
    const Span brightCounts(counts[3]);
    ChannelPasses<Span> red(redCounts);
    ChannelPasses<Span> green(greenCounts);
    ChannelPasses<Span> blue(blueCounts);
    ChannelPasses<Span> bright(brightCounts);
    for (int level = 0; level < 256; ++level) {
        red.First(level);
        green.First(level);
        blue.First(level);
        bright.First(level);
    }
    const std::int64_t pixels = red.Pixels();
    if (pixels == 0 || green.Pixels() != pixels || blue.Pixels() != pixels ||
        bright.Pixels() != pixels) {
        // Entropy's terms are shared by counts of the same total only.
        return {ComputeLevelStats(counts[0]), ComputeLevelStats(counts[1]),
                ComputeLevelStats(counts[2]), ComputeLevelStats(counts[3])};
    }
    red.Mean();
    green.Mean();
    blue.Mean();
    bright.Mean();
    EntropyTerms terms(static_cast<double>(pixels));
    for (int level = 0; level < 256; ++level) {
        red.Second(level, terms);
        green.Second(level, terms);
        blue.Second(level, terms);
        bright.Second(level, terms);
    }
    return {red.Finish(), green.Finish(), blue.Finish(), bright.Finish()};
}

}  // namespace hgm::detail
