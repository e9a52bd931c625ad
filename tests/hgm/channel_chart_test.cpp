/*
 * Checks how the counts of one colour channel become bar heights and how those bars are drawn. The
 * heights are tested first as plain numbers, on the logarithmic and the linear scale. Then one set
 * of counts is drawn on both scales, and the two charts are compared pixel by pixel outside the
 * bar columns.
 */
#include "hgm/channel_chart.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "case_name.h"
#include "histogram_bitmaps.h"
#include "vcl/bitmap.h"
#include "vcl/color.h"

namespace {

using hgm::BarScale;
using hgm::ChartChannel;
using hgm::TChannelCounts;
using histogram_test::PixelProbe;

// Levels not listed stay 0, and a level listed twice keeps its last count. Levels must lie in 0 to
// 255, as the index is not checked.
TChannelCounts CountsOf(const std::vector<std::pair<int, std::int32_t>>& entries) {
    TChannelCounts counts{};
    for (const auto& [level, count] : entries) counts[static_cast<std::size_t>(level)] = count;
    return counts;
}

struct LogRow {
    const char* name;
    std::vector<std::pair<int, std::int32_t>> counts;
    std::vector<std::pair<int, int>> heights;  // level, expected height; others are 0
};

// round(100 * ln(1 + count) / ln(1 + max)).
const LogRow kLogRows[] = {
    {"SpikeLeavesSmallCountsVisible",
     {{10, 1000}, {20, 1}, {40, 31}, {50, 999}},
     {{10, 100}, {20, 10}, {40, 50}, {50, 100}}},
    {"OnePixelBesideThreeIsHalfway", {{0, 3}, {1, 1}}, {{0, 100}, {1, 50}}},
    {"SinglePixel", {{255, 1}}, {{255, 100}}},
    {"LargestCountStillTopsAtOneHundred", {{7, 2147483647}, {8, 1}}, {{7, 100}, {8, 3}}},
    {"NoPixelsNoBars", {}, {}},
};

class LogBarHeights : public ::testing::TestWithParam<LogRow> {};

TEST_P(LogBarHeights, FollowTheLogarithmicRule) {
    const LogRow& row = GetParam();
    std::array<int, 256> expected{};
    for (const auto& [level, h] : row.heights) expected[static_cast<std::size_t>(level)] = h;
    // All 256 heights are compared, so a bar at an unlisted level fails too. In the first row, 31
    // beside 1000 gives 100 * ln 32 / ln 1001 = 50.2, hence 50.
    EXPECT_EQ(hgm::ChartBarHeights(CountsOf(row.counts), BarScale::Logarithmic), expected);
}

INSTANTIATE_TEST_SUITE_P(, LogBarHeights, ::testing::ValuesIn(kLogRows), fixtures::CaseNameOfRow{});

TEST(ChartBarHeights, LinearIsTheWholeNumberScaleWithTiesToEven) {
    // Largest 250: scale round(2.5) = 2; 5 / 2 = 2.5 gives 2, 7 / 2 = 3.5 gives 4.
    const auto heights =
        hgm::ChartBarHeights(CountsOf({{0, 250}, {1, 5}, {2, 7}}), BarScale::Linear);
    // 250 / 2 = 125: linear heights are not capped at 100 here.
    EXPECT_EQ(heights[0], 125);
    EXPECT_EQ(heights[1], 2);
    EXPECT_EQ(heights[2], 4);
    // Fewer than 51 pixels: the scale is taken as 1.
    EXPECT_EQ(hgm::ChartBarHeights(CountsOf({{9, 3}}), BarScale::Linear)[9], 3);
}

// The logarithmic chart is GetHistoGram's chart with only the heights changed: the same frame,
// baseline and strip, bars standing on row 100, and a tallest bar that never reaches the frame.
TEST(DrawChannelChart, LogarithmicChartKeepsTheLayoutOfTheLinearOne) {
    // On the linear scale 5000 / 100 makes 50 pixels per step, so the single pixel at level 100
    // rounds to height 0.
    const TChannelCounts counts = CountsOf({{0, 5000}, {100, 1}, {200, 5000}});
    vcl::TBitmap linear, logarithmic;
    hgm::DrawChannelChart(counts, ChartChannel::Green, BarScale::Linear, linear);
    hgm::DrawChannelChart(counts, ChartChannel::Green, BarScale::Logarithmic, logarithmic);
    ASSERT_EQ(logarithmic.Width(), 258);
    ASSERT_EQ(logarithmic.Height(), 111);
    const PixelProbe lin(linear), log(logarithmic);
    const auto barHeight = [](const PixelProbe& px, int level) {
        int h = 0;
        // Level 0 sits in column 1, since column 0 is the frame. Stopping at row 100 keeps the
        // green strip below the baseline out of the count.
        for (int y = 0; y <= 100; ++y) h += px(level + 1, y) == vcl::TColor{0x008000};
        return h;
    };
    EXPECT_EQ(barHeight(lin, 100), 0) << "one pixel is lost beside 5000 on the linear scale";
    EXPECT_EQ(barHeight(log, 100), 8);  // 100 ln 2 / ln 5001
    EXPECT_EQ(barHeight(log, 0), 100);
    EXPECT_EQ(log(1, 0), vcl::clBlack) << "the tallest bar stops under the frame";
    for (int x = 0; x < 258; ++x) {
        // These columns hold the bars of levels 0, 100 and 200; every other column must be
        // identical in both charts.
        if (x == 1 || x == 101 || x == 201) continue;
        for (int y = 0; y < 111; ++y) ASSERT_EQ(log(x, y), lin(x, y)) << x << "," << y;
    }
}

}  // namespace
