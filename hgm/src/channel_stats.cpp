#include "hgm/channel_stats.h"

#include <cmath>
#include <span>

#include "hgm/picture_analysis.h"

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

template <class Counts>
std::int64_t Total(const Counts& counts) noexcept {
    std::int64_t total = 0;
    for (int level = 0; level < Levels(counts); ++level) total += CountAt(counts, level);
    return total;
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

template <class Counts>
ChannelStats StatsOf(const Counts& counts) noexcept {
    ChannelStats s;
    s.pixels = Total(counts);
    if (s.pixels == 0) return s;
    const auto total = static_cast<double>(s.pixels);

    double weighted = 0.0;  // exact: at most 2^45 * 255 summed, within a double's 53 bits
    bool first = true;
    for (int level = 0; level < Levels(counts); ++level) {
        const std::int64_t n = CountAt(counts, level);
        if (n == 0) continue;
        if (first) s.min = level;
        first = false;
        s.max = level;
        weighted += static_cast<double>(n) * level;
        if (n > s.peak) {
            s.peak = n;
            s.peakLevel = level;
        }
    }
    s.mean = weighted / total;

    // Around the mean rather than from the sum of squares, which loses digits to cancellation.
    double squares = 0.0;
    double entropy = 0.0;
    for (int level = 0; level < Levels(counts); ++level) {
        const std::int64_t n = CountAt(counts, level);
        if (n == 0) continue;
        const double d = level - s.mean;
        squares += static_cast<double>(n) * d * d;
        const double p = static_cast<double>(n) / total;
        entropy -= p * std::log2(p);
    }
    s.stddev = std::sqrt(squares / total);
    s.entropy = entropy > 0.0 ? entropy : 0.0;  // a single level gives -0.0

    s.p1 = LevelReaching(counts, s.pixels, 1);
    s.p5 = LevelReaching(counts, s.pixels, 5);
    s.p25 = LevelReaching(counts, s.pixels, 25);
    s.median = LevelReaching(counts, s.pixels, 50);
    s.p75 = LevelReaching(counts, s.pixels, 75);
    s.p95 = LevelReaching(counts, s.pixels, 95);
    s.p99 = LevelReaching(counts, s.pixels, 99);
    return s;
}

}  // namespace

int LevelReachingPercent(const TChannelCounts& counts, int percent) noexcept {
    return LevelReaching(counts, Total(counts), percent);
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
