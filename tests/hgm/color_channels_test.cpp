/*
 * Tests the level each derived channel gives a pixel, the channel names, the counter that gathers
 * levels from BGR pixels, the circular mean of hue counts, and level statistics over a table
 * longer than 256. Hue needs the special cases: it has 360 levels that wrap around, and a grey
 * pixel has none, which ColorChannelLevel reports as -1 and ChannelCounter tallies apart.
 */
#include "hgm/color_channels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "case_name.h"
#include "hgm/picture_analysis.h"

namespace {

using hgm::ColorChannel;

struct LevelRow {
    std::string name;
    std::array<std::uint8_t, 3> rgb;
    // luma, luma601, hue, saturation, value
    std::array<int, 5> expected;
};

class ChannelLevels : public ::testing::TestWithParam<LevelRow> {};

TEST_P(ChannelLevels, FollowTheirDefinitions) {
    const LevelRow& row = GetParam();
    const auto [r, g, b] = row.rgb;
    const ColorChannel channels[] = {ColorChannel::Luma, ColorChannel::Luma601, ColorChannel::Hue,
                                     ColorChannel::Saturation, ColorChannel::Value};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(hgm::ColorChannelLevel(channels[i], r, g, b), row.expected[i])
            << hgm::ColorChannelName(channels[i]);
}

// The luma601 column rounds to the nearest level: red gives 0.299 * 255 = 76.2, so 76, and green
// 0.587 * 255 = 149.7, so 150.
INSTANTIATE_TEST_SUITE_P(
    Rows, ChannelLevels,
    ::testing::Values(LevelRow{"Black", {0, 0, 0}, {0, 0, -1, 0, 0}},
                      LevelRow{"White", {255, 255, 255}, {255, 255, -1, 0, 255}},
                      LevelRow{"Red", {255, 0, 0}, {54, 76, 0, 255, 255}},
                      LevelRow{"Green", {0, 255, 0}, {182, 150, 120, 255, 255}},
                      LevelRow{"Blue", {0, 0, 255}, {18, 29, 240, 255, 255}},
                      LevelRow{"Yellow", {255, 255, 0}, {237, 226, 60, 255, 255}},
                      // Just short of a full turn: 360 - 60/255 degrees, rounded down.
                      LevelRow{"RedWithABitOfBlue", {255, 0, 1}, {54, 76, 359, 255, 255}},
                      // Saturation 255 * 100 / 200 = 127.5, rounded half up.
                      LevelRow{"HalfSaturated", {200, 100, 100}, {121, 130, 0, 128, 200}}),
    fixtures::CaseNameOfRow{});

TEST(ChannelNames, EveryNameRoundTrips) {
    // Relies on the enumerators running from 0 without gaps and on Value being the last; a channel
    // added after Value would go untested until this bound moves.
    for (int i = 0; i <= static_cast<int>(ColorChannel::Value); ++i) {
        const auto channel = static_cast<ColorChannel>(i);
        EXPECT_EQ(hgm::ColorChannelByName(hgm::ColorChannelName(channel)), channel);
    }
    EXPECT_FALSE(hgm::ColorChannelByName("Red"));
    EXPECT_FALSE(hgm::ColorChannelByName(""));
}

TEST(ChannelCounter, CountsHueApartFromAchromaticPixels) {
    // B, G, R: red, grey, green, red.
    const std::uint8_t bgr[] = {0, 0, 255, 9, 9, 9, 0, 255, 0, 0, 0, 255};
    hgm::ChannelCounter counter({ColorChannel::Hue, ColorChannel::Value});
    // The length is in pixels, not bytes: 12 bytes make 4 pixels.
    counter.AddBgr(bgr, 4);
    // Counts takes the position in the constructor's list, so 0 is Hue and 1 is Value here.
    ASSERT_EQ(counter.Counts(0).size(), 360U);
    EXPECT_EQ(counter.Counts(0)[0], 2U);
    EXPECT_EQ(counter.Counts(0)[120], 1U);
    EXPECT_EQ(counter.Achromatic(), 1U);
    EXPECT_EQ(counter.Counts(1)[255], 3U);
    // The grey pixel has no hue but still counts under Value, at level 9.
    EXPECT_EQ(counter.Counts(1)[9], 1U);
}

TEST(CircularMeanHue, WrapsAroundZero) {
    std::vector<std::uint64_t> hues(360, 0);
    hues[350] = 1;
    hues[10] = 1;
    const double mean = *hgm::CircularMeanHue(hues);
    // Rounding may put the mean just above 0 or just below 360, so the distance is measured both
    // ways round the circle.
    EXPECT_NEAR(std::min(mean, 360.0 - mean), 0.0, 1e-9);
    hues[10] = 0;
    hues[20] = 1;
    // 350 lies at -10, and halfway from -10 to 20 is 5; a plain average would give 185.
    EXPECT_NEAR(*hgm::CircularMeanHue(hues), 5.0, 1e-9);
    std::vector<std::uint64_t> opposite(360, 0);
    opposite[0] = 1;
    opposite[180] = 1;
    // Two equal weights half a turn apart cancel out, so no direction is left to report; the same
    // holds for no pixels at all.
    EXPECT_FALSE(hgm::CircularMeanHue(opposite));
    EXPECT_FALSE(hgm::CircularMeanHue(std::vector<std::uint64_t>(360, 0)));
}

TEST(LevelStats, SpanOfAnyLengthReadsEveryLevel) {
    std::vector<std::uint64_t> counts(360, 0);
    counts[300] = 3;
    counts[359] = 1;
    const hgm::ChannelStats s = hgm::ComputeLevelStats(std::span<const std::uint64_t>(counts));
    EXPECT_EQ(s.pixels, 4);
    EXPECT_EQ(s.min, 300);
    EXPECT_EQ(s.max, 359);
    // Of 4 pixels the median has rank 2, still at level 300, while p99 has rank 3.96 rounded up to
    // 4, the single pixel at 359.
    EXPECT_EQ(s.median, 300);
    EXPECT_EQ(s.p99, 359);
    EXPECT_DOUBLE_EQ(s.mean, (900.0 + 359.0) / 4.0);
}

}  // namespace
