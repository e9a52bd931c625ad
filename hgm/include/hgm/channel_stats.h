#pragma once
// ChannelStats: the numbers people read off one channel's 256 counts: which levels occur, their
// mean and spread, the levels that given shares of the pixels reach, the entropy and the tallest
// bar. Computed from the counts alone, so they describe exactly what GetHistoGram counted.
#include <cstdint>

#include "hgm/channel_histogram.h"

namespace hgm {

struct ChannelStats {
    std::int64_t pixels = 0;  // the sum of the counts; with none, every other field is 0
    int min = 0;              // the lowest level with a count
    int max = 0;              // the highest level with a count
    double mean = 0.0;
    double stddev = 0.0;  // population standard deviation
    // The smallest level whose cumulative count reaches 1%, 5%, 25%, 50%, 75%, 95% and 99% of
    // the pixels (median is the 50% one).
    int p1 = 0;
    int p5 = 0;
    int p25 = 0;
    int median = 0;
    int p75 = 0;
    int p95 = 0;
    int p99 = 0;
    double entropy = 0.0;   // of the level distribution, in bits (0 to 8)
    std::int64_t peak = 0;  // the largest count
    int peakLevel = 0;      // the lowest level holding it
};

// Negative counts (which no histogram produces) are taken as 0.
ChannelStats ComputeChannelStats(const TChannelCounts& counts) noexcept;

// The smallest level whose cumulative count reaches percent% of all counts (0 when there are
// none); percent is from 0 to 100.
int LevelReachingPercent(const TChannelCounts& counts, int percent) noexcept;

}  // namespace hgm
