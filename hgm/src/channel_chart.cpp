/*
 * Turns 256 per-level counts into a small bar chart with a gradient strip beneath it. The counts
 * are first scaled to pixel heights, on a linear or logarithmic scale, then one vertical line per
 * level is drawn upwards from a baseline. Everything is painted on a local bitmap, and the
 * caller's bitmap is assigned only at the end.
 */
#include "hgm/channel_chart.h"

#include <algorithm>
#include <cmath>

#include "hgm/gradation.h"
#include "vcl/canvas.h"
#include "vcl/color.h"

namespace hgm {
namespace {

constexpr int kChartWidth = 258;
constexpr int kChartHeight = 111;
constexpr int kBaseline = 101;
constexpr int kStripWidth = 257;
constexpr int kStripHeight = 8;

struct ChannelLook {
    vcl::TColor Bar;
    vcl::TColor StripEnd;
};

// Bright leaves the switch and gets the final return: black bars over a black-to-white strip.
ChannelLook LookOf(ChartChannel channel) noexcept {
    switch (channel) {
        case ChartChannel::Red:
            return {vcl::RGB(255, 0, 0), vcl::RGB(255, 0, 0)};
        case ChartChannel::Green:
            return {vcl::RGB(0, 128, 0), vcl::RGB(0, 255, 0)};
        case ChartChannel::Blue:
            return {vcl::RGB(0, 0, 255), vcl::RGB(0, 0, 255)};
        case ChartChannel::Bright:
            break;
    }
    return {vcl::RGB(0, 0, 0), vcl::RGB(255, 255, 255)};
}

// Nearest integer, ties to even, whatever rounding mode the caller's thread has set.
int RoundHalfEven(double value) noexcept {
    double whole = std::floor(value);
    const double fraction = value - whole;
    // 2.5 stays 2 because 2 is even, while 3.5 becomes 4.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    return static_cast<int>(whole);
}

}  // namespace

std::array<int, 256> ChartBarHeights(const TChannelCounts& counts, BarScale scale) {
    std::array<int, 256> heights{};
    const std::int32_t largest = MaxOfCounts(counts.data(), 255);
    if (scale == BarScale::Logarithmic) {
        // Leaves before the division below, as log1p(0) is 0.
        if (largest <= 0) return heights;
        const double top = std::log1p(static_cast<double>(largest));
        for (std::size_t i = 0; i < heights.size(); ++i) {
            // Negative counts are raised to 0, since log1p has no finite value at -1 or below.
            const double count = std::max<double>(0, counts[i]);
            // With a largest count of 999, a count of 9 gives 100 * ln 10 / ln 1000, so 33 pixels.
            heights[i] = static_cast<int>(std::lround(100.0 * std::log1p(count) / top));
        }
        return heights;
    }
    // A whole-number scale keeps the tallest bar between 51 and 149 pixels. Below 1 it is taken
    // as 1, so that a source of 50 pixels or fewer still gets its chart, bars equal to counts.
    const int divisor = std::max(1, RoundHalfEven(largest / 100.0));
    for (std::size_t i = 0; i < heights.size(); ++i) {
        heights[i] = RoundHalfEven(counts[i] / static_cast<double>(divisor));
    }
    return heights;
}

void DrawChannelChart(const TChannelCounts& counts, ChartChannel channel, BarScale scale,
                      vcl::TBitmap& result) {
    const ChannelLook look = LookOf(channel);
    vcl::TBitmap chart;
    chart.SetWidth(kChartWidth);
    chart.SetHeight(kChartHeight);
    vcl::TCanvas& canvas = chart.Canvas();
    canvas.Pen().Color = vcl::clBlack;
    canvas.Brush().Color = vcl::clWhite;
    canvas.Rectangle(0, 0, kChartWidth, kChartHeight);
    canvas.MoveTo(0, kBaseline);
    canvas.LineTo(kChartWidth, kBaseline);
    canvas.Pen().Color = look.Bar;

    const std::array<int, 256> heights = ChartBarHeights(counts, scale);
    for (int level = 0; level < 256; ++level) {
        // Levels 0 to 255 take columns 1 to 256, leaving the frame's columns 0 and 257 free.
        canvas.MoveTo(level + 1, kBaseline - 1);
        // Heights above 100 end at a negative y: 149 ends at -49.
        canvas.LineTo(level + 1, kBaseline - 1 - heights[static_cast<std::size_t>(level)]);
    }

    vcl::TBitmap strip;
    strip.SetWidth(kStripWidth);
    strip.SetHeight(kStripHeight);
    MakeGradation(strip, vcl::clBlack, look.StripEnd, gsVertical);
    // The strip fills rows 102 to 109, between the baseline and the frame's bottom row 110.
    canvas.Draw(0, kBaseline + 1, strip);
    result.Assign(chart);
}

}  // namespace hgm
