#include "hgm/channel_histogram.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "histogram_bitmaps.h"
#include "vcl/bitmap.h"
#include "vcl/color.h"
#include "vcl/gdi.h"
#include "vcl/pixel_format.h"

namespace {

using hgm::TChannelCounts;
using histogram_test::ColourAt;
using histogram_test::MakePicture;
using histogram_test::PixelProbe;
using vcl::TBitmap;
using vcl::TColor;

enum Channel { kRed, kGreen, kBlue, kBright };
const char* const kChannelNames[] = {"red", "green", "blue", "brightness"};
constexpr TColor kBarColour[] = {0x0000FF, 0x008000, 0xFF0000, 0x000000};
constexpr TColor kStripEnd[] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};

// The four arrays and four result bitmaps of one call. Arrays start with junk and results as
// 1x1 pictures, so that what a call leaves untouched shows.
struct Histograms {
    std::array<TChannelCounts, 4> counts;
    std::array<TBitmap, 4> charts;

    Histograms() {
        for (auto& c : counts) c.fill(-7);
        for (auto& chart : charts) MakePicture(chart, 1, 1, [](int, int) { return 0x00ABCDEFu; });
    }
    std::int32_t Count(Channel channel, int level) const {
        return counts[channel][static_cast<std::size_t>(level)];
    }
    void Run(const TBitmap& source) {
        const vcl::TGdiObjectCounts before = vcl::GdiObjectCounts();
        hgm::GetHistoGram(source, counts[kRed], counts[kGreen], counts[kBlue], counts[kBright],
                          charts[kRed], charts[kGreen], charts[kBlue], charts[kBright]);
        EXPECT_EQ(vcl::GdiObjectCounts(), before);
    }
};

void RunOn(Histograms& result, int w, int h, const ColourAt& colour) {
    TBitmap source;
    MakePicture(source, w, h, colour);
    result.Run(source);
}

// Bar height of `level`: pixels of the bar colour in its column, rows 0 to 100.
int BarHeight(const PixelProbe& chart, Channel channel, int level) {
    int h = 0;
    for (int y = 0; y <= 100; ++y) h += chart(level + 1, y) == kBarColour[channel];
    return h;
}

int StripLevel(int column) {
    if (column <= 127) return column;
    if (column == 128) return 127;
    if (column <= 255) return column - 1;
    return 254;
}

TColor StripColour(Channel channel, int column) {
    const unsigned v = static_cast<unsigned>(StripLevel(column));
    const TColor end = kStripEnd[channel];
    return vcl::RGB(vcl::GetRValue(end) ? v : 0, vcl::GetGValue(end) ? v : 0,
                    vcl::GetBValue(end) ? v : 0);
}

// Every pixel of a finished chart outside the bar columns listed: frame, background, baseline,
// strip. For black bars (brightness) the background rows of bar columns are not checked.
void ExpectChartLayout(const TBitmap& bmp, Channel channel, const std::vector<int>& barLevels) {
    SCOPED_TRACE(kChannelNames[channel]);
    ASSERT_EQ(bmp.Width(), 258);
    ASSERT_EQ(bmp.Height(), 111);
    const PixelProbe px(bmp);
    std::vector<bool> bar(258, false);
    for (const int level : barLevels) bar[static_cast<std::size_t>(level + 1)] = true;
    for (int x = 0; x < 258; ++x) {
        const bool inBar = bar[static_cast<std::size_t>(x)];
        EXPECT_EQ(px(x, 110), vcl::clBlack) << "bottom frame x=" << x;
        EXPECT_EQ(px(x, 101), vcl::clBlack) << "baseline x=" << x;
        if (!inBar) {
            EXPECT_EQ(px(x, 0), vcl::clBlack) << "top frame x=" << x;
        }
        for (int y = 102; y <= 109; ++y) {
            const TColor expected = x == 257 ? vcl::clBlack : StripColour(channel, x);
            ASSERT_EQ(px(x, y), expected) << "strip x=" << x << " y=" << y;
        }
        if (inBar) continue;
        for (int y = 1; y <= 100; ++y) {
            const TColor expected = x == 0 || x == 257 ? vcl::clBlack : vcl::clWhite;
            ASSERT_EQ(px(x, y), expected) << "x=" << x << " y=" << y;
        }
    }
}

TEST(MaxOfCounts, ComparesSignedAndReadsEntryZeroAlways) {
    struct Row {
        std::vector<std::int32_t> values;
        int high;
        std::int32_t expected;
    };
    const Row rows[] = {
        {{5}, 0, 5},
        {{5, 9}, 0, 5},
        {{5, 9}, -3, 5},
        {{1, 2, 3}, 1, 2},  // entries past High are not looked at
        {{3, 2, 9}, 2, 9},
        {{-7, -3, -9}, 2, -3},
        {{INT32_MIN, -1}, 1, -1},
        {{0, -5, INT32_MIN}, 2, 0},
        {{-1, INT32_MAX}, 1, INT32_MAX},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(hgm::MaxOfCounts(r.values.data(), r.high), r.expected) << "high " << r.high;
    }
}

// One colour over the whole source: one bar per chart. 100 pixels make a bar of exactly 100
// under the frame's top row; 121 pixels a bar over it.
TEST(GetHistoGram, OneColourSources) {
    struct Row {
        int side;
        int height;  // rows 101 - height .. 100 of the bar column, clipped at row 0
    };
    const Row rows[] = {{10, 100}, {11, 121}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.side);
        Histograms h;
        RunOn(h, r.side, r.side, [](int, int) { return vcl::RGB(30, 60, 90); });
        const int levels[] = {30, 60, 90, 60};
        for (const Channel c : {kRed, kGreen, kBlue, kBright}) {
            SCOPED_TRACE(kChannelNames[c]);
            for (int v = 0; v < 256; ++v) {
                ASSERT_EQ(h.Count(c, v), v == levels[c] ? r.side * r.side : 0) << "level " << v;
            }
            ExpectChartLayout(h.charts[c], c, {levels[c]});
            const PixelProbe px(h.charts[c]);
            const int column = levels[c] + 1;
            for (int y = 0; y <= 100; ++y) {
                const bool inBar = y >= 101 - r.height;
                EXPECT_EQ(px(column, y), inBar ? kBarColour[c] : vcl::clBlack) << "y=" << y;
            }
        }
    }
}

struct BrightnessRow {
    TColor colour;
    int level;
};

const BrightnessRow kBrightnessRows[] = {
    {vcl::RGB(255, 255, 254), 254}, {vcl::RGB(255, 255, 255), 255}, {vcl::RGB(0, 0, 0), 0},
    {vcl::RGB(1, 1, 1), 1},         {vcl::RGB(127, 127, 127), 127}, {vcl::RGB(0, 0, 2), 0},
    {vcl::RGB(1, 1, 0), 0},         {vcl::RGB(0, 1, 2), 1},         {vcl::RGB(255, 0, 0), 85},
    {vcl::RGB(2, 0, 0), 0},         {vcl::RGB(200, 100, 0), 100},   {vcl::RGB(254, 254, 254), 254},
};

class GetHistoGramBrightness : public ::testing::TestWithParam<BrightnessRow> {};

TEST_P(GetHistoGramBrightness, IsTheSumDividedByThreeRoundedDown) {
    const BrightnessRow& r = GetParam();
    Histograms h;
    RunOn(h, 3, 2, [&](int, int) { return r.colour; });
    EXPECT_EQ(h.Count(kBright, r.level), 6) << std::hex << r.colour;
}

// "rgb_255_0_0_is_85"
INSTANTIATE_TEST_SUITE_P(, GetHistoGramBrightness, ::testing::ValuesIn(kBrightnessRows),
                         [](const ::testing::TestParamInfo<BrightnessRow>& row) {
                             const TColor c = row.param.colour;
                             return "rgb_" + std::to_string(vcl::GetRValue(c)) + "_" +
                                    std::to_string(vcl::GetGValue(c)) + "_" +
                                    std::to_string(vcl::GetBValue(c)) + "_is_" +
                                    std::to_string(row.param.level);
                         });

// The scale is the largest count / 100, rounded half to even; bars are count / scale, rounded
// the same way. The red channel carries the case; the rest of the picture is one colour.
TEST(GetHistoGram, ScaleAndBarHeightsRoundHalfToEven) {
    struct Bar {
        int count, height;
    };
    struct Row {
        int peak, peakHeight;
        std::vector<Bar> bars;
    };
    const Row rows[] = {
        {51, 51, {{1, 1}, {50, 50}}},                   // scale 1
        {149, 149, {{3, 3}}},                           // scale 1, tallest bar over the frame
        {150, 75, {{1, 0}, {3, 2}, {5, 2}, {7, 4}}},    // scale 2: 0.5, 1.5, 2.5, 3.5
        {250, 125, {{1, 0}, {3, 2}, {5, 2}}},           // 2.5 goes to 2
        {251, 84, {{3, 1}, {4, 1}, {5, 2}}},            // scale 3
        {350, 88, {{2, 0}, {6, 2}, {10, 2}, {14, 4}}},  // scale 4: 3.5 goes to 4
        {450, 112, {{2, 0}}},                           // 4.5 goes to 4; 112.5 to 112
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.peak);
        // Level 10 holds the peak; level 20 + k holds bar k.
        std::vector<unsigned> reds(static_cast<std::size_t>(r.peak), 10);
        for (std::size_t k = 0; k < r.bars.size(); ++k) {
            reds.insert(reds.end(), static_cast<std::size_t>(r.bars[k].count),
                        20 + static_cast<unsigned>(k));
        }
        const int w = static_cast<int>(reds.size());
        Histograms h;
        RunOn(h, w, 1,
              [&](int x, int) { return vcl::RGB(reds[static_cast<std::size_t>(x)], 0, 0); });
        ASSERT_EQ(h.counts[kRed][10], r.peak);
        const PixelProbe px(h.charts[kRed]);
        EXPECT_EQ(BarHeight(px, kRed, 10), std::min(r.peakHeight, 101));
        for (std::size_t k = 0; k < r.bars.size(); ++k) {
            EXPECT_EQ(BarHeight(px, kRed, 20 + static_cast<int>(k)), r.bars[k].height)
                << "count " << r.bars[k].count;
        }
        std::vector<int> barLevels = {10};
        for (std::size_t k = 0; k < r.bars.size(); ++k)
            barLevels.push_back(20 + static_cast<int>(k));
        ExpectChartLayout(h.charts[kRed], kRed, barLevels);
    }
}

// Blue peaks at 900 (scale 9), red at 200 (scale 2): each chart uses its own, so neither has a
// bar over 100.
TEST(GetHistoGram, EachChartTakesItsOwnScale) {
    Histograms h;
    RunOn(h, 30, 30,
          [](int x, int y) { return vcl::RGB(static_cast<unsigned>(y * 30 + x) / 200, 0, 50); });
    ASSERT_EQ(h.counts[kBlue][50], 900);
    ASSERT_EQ(h.counts[kRed][0], 200);
    ASSERT_EQ(h.counts[kRed][4], 100);
    const PixelProbe blue(h.charts[kBlue]);
    EXPECT_EQ(BarHeight(blue, kBlue, 50), 100);
    const PixelProbe red(h.charts[kRed]);
    const int expected[] = {100, 100, 100, 100, 50};
    for (int v = 0; v < 5; ++v) EXPECT_EQ(BarHeight(red, kRed, v), expected[v]) << v;
    for (int x = 0; x < 258; ++x) {
        EXPECT_EQ(blue(x, 0), vcl::clBlack) << x;
        EXPECT_EQ(red(x, 0), vcl::clBlack) << x;
    }
}

// Counts replace what the arrays held, and each sums to the pixel count.
TEST(GetHistoGram, ArraysAreClearedNotAddedTo) {
    TBitmap source;
    MakePicture(source, 7, 3, [](int x, int y) {
        const auto column = static_cast<unsigned>(x), row = static_cast<unsigned>(y);
        return vcl::RGB(column * 30, row * 40, column + row);
    });
    Histograms h;
    for (int round = 0; round < 2; ++round) {
        for (auto& c : h.counts) c.fill(round == 0 ? 1000 : -1);
        h.Run(source);
        for (const Channel c : {kRed, kGreen, kBlue, kBright}) {
            EXPECT_EQ(std::accumulate(h.counts[c].begin(), h.counts[c].end(), 0), 21)
                << kChannelNames[c];
        }
        EXPECT_EQ(h.counts[kRed][0], 3);
        EXPECT_EQ(h.counts[kGreen][80], 7);
    }
}

// Whatever the result bitmaps were, they come back as 258 x 111 charts.
TEST(GetHistoGram, ResultsOfAnyEarlierSizeAndFormatAreReplaced) {
    struct Row {
        int w, h;
        vcl::TPixelFormat format;
    };
    const Row rows[] = {{0, 0, vcl::pfDevice}, {1, 1, vcl::pf1bit},      {300, 20, vcl::pf4bit},
                        {5, 500, vcl::pf8bit}, {258, 111, vcl::pf15bit}, {9, 9, vcl::pf16bit},
                        {2, 3, vcl::pf32bit},  {1000, 1, vcl::pf24bit}};
    TBitmap source;
    MakePicture(source, 10, 10, [](int, int) { return vcl::RGB(30, 60, 90); });
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h));
        Histograms h;
        for (auto& chart : h.charts) {
            MakePicture(
                chart, r.w, r.h, [](int, int) { return 0x00336699u; }, r.format);
        }
        h.Run(source);
        const int levels[] = {30, 60, 90, 60};
        for (const Channel c : {kRed, kGreen, kBlue, kBright}) {
            ExpectChartLayout(h.charts[c], c, {levels[c]});
        }
    }
}

// A source that is also a result bitmap is counted as it was when the call began.
TEST(GetHistoGram, SourceMayAlsoBeAResult) {
    for (const Channel alias : {kRed, kBright}) {
        SCOPED_TRACE(kChannelNames[alias]);
        Histograms h;
        TBitmap& shared = h.charts[alias];
        MakePicture(shared, 10, 10, [](int, int) { return vcl::RGB(30, 60, 90); });
        h.Run(shared);
        const int levels[] = {30, 60, 90, 60};
        for (const Channel c : {kRed, kGreen, kBlue, kBright}) {
            EXPECT_EQ(h.Count(c, levels[c]), 100) << kChannelNames[c];
            ExpectChartLayout(h.charts[c], c, {levels[c]});
        }
    }
}

// Sources of 50 pixels or fewer get every chart, with the scale taken as 1.
TEST(GetHistoGram, SmallSourcesGetEveryChartWithBarsEqualToCounts) {
    // Column x of the ramp has green x: every green count is 10, red 0 has all 2560.
    Histograms ramp;
    RunOn(ramp, 256, 10, [](int x, int) { return vcl::RGB(0, static_cast<unsigned>(x), 0); });
    for (const Channel c : {kRed, kGreen, kBlue, kBright}) {
        ASSERT_EQ(ramp.charts[c].Width(), 258) << kChannelNames[c];
        ASSERT_EQ(ramp.charts[c].Height(), 111) << kChannelNames[c];
    }
    const PixelProbe green(ramp.charts[kGreen]);
    for (int v = 0; v < 256; ++v) ASSERT_EQ(BarHeight(green, kGreen, v), 10) << v;
    ExpectChartLayout(ramp.charts[kRed], kRed, {0});

    // Five pixels: red levels 0, 0, 1, 2, 2.
    const unsigned reds[] = {0, 0, 1, 2, 2};
    Histograms five;
    RunOn(five, 5, 1, [&](int x, int) { return vcl::RGB(reds[x], 0, 9); });
    const PixelProbe red(five.charts[kRed]);
    const int heights[] = {2, 1, 2};
    for (int v = 0; v < 3; ++v) EXPECT_EQ(BarHeight(red, kRed, v), heights[v]) << v;
    ExpectChartLayout(five.charts[kRed], kRed, {0, 1, 2});
    const PixelProbe blue(five.charts[kBlue]);
    EXPECT_EQ(BarHeight(blue, kBlue, 9), 5);

    // An empty source: all counts 0 and four charts without bars.
    const int empties[][2] = {{0, 0}, {0, 4}, {4, 0}};
    for (const auto& e : empties) {
        SCOPED_TRACE(std::to_string(e[0]) + "x" + std::to_string(e[1]));
        Histograms none;
        RunOn(none, e[0], e[1], [](int, int) { return 0u; });
        for (const Channel c : {kRed, kGreen, kBlue, kBright}) {
            for (int v = 0; v < 256; ++v) ASSERT_EQ(none.Count(c, v), 0);
            ExpectChartLayout(none.charts[c], c, {});
        }
    }
}

// A 1-bit source whose 24-bit copy would pass the toolkit's size limit for one bitmap: the copy
// fails before anything is written, and the call returns quietly with arrays and results as they
// were and nothing of its own left alive. The 1-bit pixels are never touched, so stay cheap.
TEST(GetHistoGram, FailingCallChangesNothingAndLeaksNothing) {
    TBitmap source;
    source.SetPixelFormat(vcl::pf1bit);
    source.SetSize(65536, 22000);
    ASSERT_EQ(source.Width(), 65536);
    Histograms h;
    h.Run(source);
    for (const Channel c : {kRed, kGreen, kBlue, kBright}) {
        SCOPED_TRACE(kChannelNames[c]);
        for (int v = 0; v < 256; ++v) ASSERT_EQ(h.Count(c, v), -7);
        ASSERT_EQ(h.charts[c].Width(), 1);
        EXPECT_EQ(PixelProbe(h.charts[c])(0, 0), 0x00ABCDEFu);
    }
}

// Every format is counted through its 24-bit form; the reference counts that form plainly.
TEST(GetHistoGram, EverySourceFormatIsCountedThroughItsTwentyFourBitForm) {
    const vcl::TPixelFormat formats[] = {vcl::pfDevice, vcl::pf1bit,  vcl::pf4bit,
                                         vcl::pf8bit,   vcl::pf15bit, vcl::pf16bit,
                                         vcl::pf24bit,  vcl::pf32bit, vcl::pfCustom};
    // 37 columns: not a multiple of the counting pass's stride.
    const ColourAt colour = [](int x, int y) {
        const auto column = static_cast<unsigned>(x), row = static_cast<unsigned>(y);
        return vcl::RGB(column * 7, row * 29 + column, (column * row * 13) & 0xFF);
    };
    for (const auto format : formats) {
        SCOPED_TRACE(static_cast<int>(format));
        TBitmap source;
        if (format == vcl::pfCustom) {
            // 32 bits with red in the lowest byte: masks that match no named format.
            MakePicture(source, 37, 9, colour);
            source.SetCustomFormat(32, {0x000000FF, 0x0000FF00, 0x00FF0000});
        } else {
            MakePicture(source, 37, 9, colour, format);
        }
        TBitmap copy;
        copy.Assign(source);
        copy.SetPixelFormat(vcl::pf24bit);
        std::array<TChannelCounts, 4> expected{};
        const PixelProbe px(copy);
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 37; ++x) {
                const TColor c = px(x, y);
                const unsigned r = vcl::GetRValue(c), g = vcl::GetGValue(c), b = vcl::GetBValue(c);
                ++expected[kRed][r];
                ++expected[kGreen][g];
                ++expected[kBlue][b];
                ++expected[kBright][(r + g + b) / 3];
            }
        }
        Histograms h;
        h.Run(source);
        for (const Channel c : {kRed, kGreen, kBlue, kBright}) {
            EXPECT_EQ(h.counts[c], expected[c]) << kChannelNames[c];
            EXPECT_EQ(h.charts[c].Width(), 258);
        }
        EXPECT_EQ(source.PixelFormat(), format);
    }
}

}  // namespace
