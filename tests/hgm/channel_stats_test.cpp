/*
 * Checks hgm::ComputeChannelStats against a slow reference that expands the 256 counts into a
 * sorted list of single pixels and reads the statistics off that list. The parameterised test
 * sends each table of counts through both computations and compares the results field by field,
 * integers exactly and doubles within 1e-9. Separate tests pin closed-form answers, the empty
 * table, totals past 32 bits, and a mean whose weighted sum passes 2^53, where listing the pixels
 * one by one would be impractical.
 */
#include "hgm/channel_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "hgm/picture_analysis.h"

namespace {

using hgm::ChannelStats;
using hgm::TChannelCounts;

// The statistics computed from the pixels themselves: every level repeated as often as it is
// counted, sorted, and each share read off by its rank.
ChannelStats FromSamples(const TChannelCounts& counts) {
    std::vector<int> levels;
    for (int level = 0; level < 256; ++level) {
        const std::int32_t n = counts[static_cast<std::size_t>(level)];
        // A negative count adds no pixels, which is the behaviour the negative_counts_ignored case
        // expects of the code under test.
        for (int i = 0; i < std::max(n, 0); ++i) levels.push_back(level);
    }
    ChannelStats s;
    s.pixels = static_cast<std::int64_t>(levels.size());
    // Leaves before the divisions by n and before levels.front(), which need at least one pixel;
    // the other fields keep their defaults.
    if (levels.empty()) return s;
    std::sort(levels.begin(), levels.end());
    const double n = static_cast<double>(levels.size());
    double sum = 0;
    for (const int v : levels) sum += v;
    s.mean = sum / n;
    double squares = 0;
    for (const int v : levels) squares += (v - s.mean) * (v - s.mean);
    s.stddev = std::sqrt(squares / n);
    // The smallest level with at least percent% of the pixels at or below it: the one at rank
    // ceil(percent * n / 100), counted from 1.
    const auto at = [&](int percent) {
        // Adding 99 before the integer division rounds up. With 100 pixels, 5 percent gives (500 +
        // 99) / 100 = 5, so index 4; in share_met_exactly the list starts 3, 4, 4, 4, 9, and p5 is
        // therefore 9. With 24 pixels, 1 percent gives 123 / 100 = 1, the first pixel.
        const auto rank = (static_cast<std::int64_t>(levels.size()) * percent + 99) / 100;
        return levels[static_cast<std::size_t>(std::max<std::int64_t>(rank, 1) - 1)];
    };
    s.p1 = at(1);
    s.p5 = at(5);
    s.p25 = at(25);
    s.median = at(50);
    s.p75 = at(75);
    s.p95 = at(95);
    s.p99 = at(99);
    s.min = levels.front();
    s.max = levels.back();
    // Each pass takes one run [i, j) of equal levels, which relies on the list being sorted.
    // Levels without pixels form no run, so log2 is not asked for the logarithm of 0.
    for (std::size_t i = 0; i < levels.size();) {
        std::size_t j = i;
        while (j < levels.size() && levels[j] == levels[i]) ++j;
        const double p = static_cast<double>(j - i) / n;
        s.entropy -= p * std::log2(p);
        // The strict comparison keeps the lowest level on a tie: in ties_for_the_peak levels 8 and
        // 200 both hold 9 pixels, and 8 stays.
        if (static_cast<std::int64_t>(j - i) > s.peak) {
            s.peak = static_cast<std::int64_t>(j - i);
            s.peakLevel = levels[i];
        }
        i = j;
    }
    return s;
}

void ExpectSame(const ChannelStats& got, const ChannelStats& want) {
    EXPECT_EQ(got.pixels, want.pixels);
    EXPECT_EQ(got.min, want.min);
    EXPECT_EQ(got.max, want.max);
    EXPECT_NEAR(got.mean, want.mean, 1e-9);
    EXPECT_NEAR(got.stddev, want.stddev, 1e-9);
    EXPECT_EQ(got.p1, want.p1);
    EXPECT_EQ(got.p5, want.p5);
    EXPECT_EQ(got.p25, want.p25);
    EXPECT_EQ(got.median, want.median);
    EXPECT_EQ(got.p75, want.p75);
    EXPECT_EQ(got.p95, want.p95);
    EXPECT_EQ(got.p99, want.p99);
    EXPECT_NEAR(got.entropy, want.entropy, 1e-9);
    EXPECT_EQ(got.peak, want.peak);
    EXPECT_EQ(got.peakLevel, want.peakLevel);
}

struct StatsCase {
    std::string name;
    TChannelCounts counts;
};

// GoogleTest finds this by argument-dependent lookup and prints the name when a case fails,
// instead of a dump of the object's bytes.
void PrintTo(const StatsCase& c, std::ostream* os) {
    *os << c.name;
}

// Levels not listed stay 0. A level must lie in 0..255, and one listed twice keeps its last count,
// not the sum.
TChannelCounts Counts(std::initializer_list<std::pair<int, int>> levelCounts) {
    TChannelCounts c{};
    for (const auto& [level, n] : levelCounts) c[static_cast<std::size_t>(level)] = n;
    return c;
}

class ChannelStatsAgainstSamples : public testing::TestWithParam<StatsCase> {};

TEST_P(ChannelStatsAgainstSamples, EveryFieldAsThePixelsGiveIt) {
    ExpectSame(hgm::ComputeChannelStats(GetParam().counts), FromSamples(GetParam().counts));
}

std::vector<StatsCase> Cases() {
    std::vector<StatsCase> cases = {
        {"flat", Counts({{100, 24}})},
        {"two_levels_even", Counts({{0, 50}, {255, 50}})},
        {"two_levels_uneven", Counts({{10, 99}, {200, 1}})},
        {"share_met_exactly", Counts({{3, 1}, {4, 3}, {9, 96}})},  // p1 is 3, p5 past 4
        {"ends_of_the_scale", Counts({{0, 1}, {255, 1}})},
        {"ties_for_the_peak", Counts({{7, 5}, {8, 9}, {200, 9}})},
        {"negative_counts_ignored", Counts({{5, -40}, {6, 10}, {250, 30}})},
    };
    TChannelCounts ramp{};
    ramp.fill(1);
    cases.push_back({"ramp", ramp});
    TChannelCounts mixed{};
    std::uint32_t seed = 12345;
    for (auto& c : mixed) {
        // Unsigned wraparound and a fixed seed make the same table in every run, so a failure can
        // be repeated.
        seed = seed * 1103515245u + 12345u;
        // About one level in three gets a count from 0 to 96; the others are empty, which leaves
        // gaps between the occupied levels.
        c = static_cast<std::int32_t>((seed >> 16) % 60 < 20 ? (seed >> 8) % 97 : 0);
    }
    cases.push_back({"scattered", mixed});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Counts, ChannelStatsAgainstSamples, testing::ValuesIn(Cases()),
                         [](const auto& param) { return param.param.name; });

TEST(ChannelStats, KnownAnswers) {
    TChannelCounts ramp{};
    ramp.fill(1);
    const ChannelStats r = hgm::ComputeChannelStats(ramp);
    EXPECT_DOUBLE_EQ(r.mean, 127.5);
    // The variance of 256 equally likely consecutive levels is (256^2 - 1) / 12 = 5461.25, a
    // deviation of about 73.9.
    EXPECT_NEAR(r.stddev, std::sqrt((256.0 * 256.0 - 1.0) / 12.0), 1e-12);
    EXPECT_DOUBLE_EQ(r.entropy, 8.0);
    EXPECT_EQ(r.median, 127);  // 128 of 256 pixels reach half
    // The rank is 253.44 rounded up to 254, and the 254th pixel of the ramp has level 253.
    EXPECT_EQ(r.p99, 253);

    const ChannelStats two = hgm::ComputeChannelStats(Counts({{0, 50}, {255, 50}}));
    EXPECT_DOUBLE_EQ(two.stddev, 127.5);
    EXPECT_DOUBLE_EQ(two.entropy, 1.0);
    EXPECT_EQ(two.median, 0) << "half the pixels are reached at level 0 already";
    EXPECT_EQ(two.peakLevel, 0) << "the lowest of two equal peaks";

    const ChannelStats flat = hgm::ComputeChannelStats(Counts({{100, 24}}));
    EXPECT_EQ(flat.stddev, 0.0);
    // -0.0 compares equal to 0.0, so an equality check would not notice the sign.
    EXPECT_FALSE(std::signbit(flat.entropy)) << "no -0 in the output";
}

TEST(ChannelStats, NoPixelsGiveZeros) {
    const ChannelStats s = hgm::ComputeChannelStats(TChannelCounts{});
    EXPECT_EQ(s.pixels, 0);
    EXPECT_EQ(s.mean, 0.0);
    EXPECT_EQ(s.max, 0);
    EXPECT_EQ(hgm::LevelReachingPercent(TChannelCounts{}, 50), 0);
}

TEST(ChannelStats, CountsOfTheLargestPictureDoNotOverflow) {
    // 2^31 - 1 pixels at each end: the weighted sum passes 2^32, the squares 2^47.
    const ChannelStats s = hgm::ComputeChannelStats(Counts({{0, INT32_MAX}, {255, INT32_MAX}}));
    // The total, 4294967294, does not fit in 32 bits, hence the 64-bit multiplication here.
    EXPECT_EQ(s.pixels, std::int64_t{2} * INT32_MAX);
    EXPECT_DOUBLE_EQ(s.mean, 127.5);
    EXPECT_DOUBLE_EQ(s.stddev, 127.5);
    EXPECT_EQ(s.p99, 255);
}

// The mean is the weighted sum of the levels, added up in level order as doubles. Past 2^53 the
// partial sums round, and the mean is what that rounding gives (here an ulp off the exact sum's
// quotient); below, every partial sum is exact.
TEST(ChannelStats, MeansOfCountsPastADoublesDigitsRoundAsDoublesAdd) {
    hgm::LevelCounts counts{};
    // Each count is below 2^53 and converts to double exactly; rounding enters with the products
    // and their sum.
    counts[108] = 6296234734657925;
    counts[130] = 5936672807404805;
    counts[214] = 4797017126038196;
    double weighted = 0.0;
    for (const std::size_t level : {std::size_t{108}, std::size_t{130}, std::size_t{214}}) {
        weighted += static_cast<double>(counts[level]) * static_cast<double>(level);
    }
    const double total = static_cast<double>(counts[108] + counts[130] + counts[214]);
    EXPECT_EQ(hgm::ComputeLevelStats(counts).mean, weighted / total);
    EXPECT_EQ(weighted / total, 145.52750699596734);
    counts = {};
    // 3 * (1 + 3 + 11) / 9 = 45 / 9, exact at every step.
    counts[1] = counts[3] = counts[11] = 3;
    EXPECT_EQ(hgm::ComputeLevelStats(counts).mean, 5.0);
}

}  // namespace
