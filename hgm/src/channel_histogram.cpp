#include "hgm/channel_histogram.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "hgm/gradation.h"
#include "histogram_tally.h"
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

// Nearest integer, ties to even, whatever rounding mode the caller's thread has set.
int RoundHalfEven(double value) noexcept {
    double whole = std::floor(value);
    const double fraction = value - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    return static_cast<int>(whole);
}

// Counts every pixel through a 24-bit copy, so one loop serves every source format. The copy is
// taken before anything is written, so a source that is also a result bitmap is counted as it was.
void CountChannels(const vcl::TBitmap& source, TChannelCounts& red, TChannelCounts& green,
                   TChannelCounts& blue, TChannelCounts& bright) {
    vcl::TBitmap copy;
    copy.Assign(source);
    copy.SetPixelFormat(vcl::pf24bit);
    red.fill(0);
    green.fill(0);
    blue.fill(0);
    bright.fill(0);
    const int width = copy.Width();
    const int height = copy.Height();
    if (width <= 0 || height <= 0) return;
    detail::ChannelTally tally;
    const vcl::TBitmap& rows = std::as_const(copy);  // reading must not unshare the pixels
    for (int y = 0; y < height; ++y) tally.AddBgrRow(rows.ScanLine(y), width);
    tally.AddTo(red, green, blue, bright);
}

void DrawChart(const TChannelCounts& counts, const ChannelLook& look, vcl::TBitmap& result) {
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

    // A whole-number scale keeps the tallest bar between 51 and 149 pixels. Below 1 it is taken
    // as 1, so that a source of 50 pixels or fewer still gets its chart, bars equal to counts.
    const int scale = std::max(1, RoundHalfEven(MaxOfCounts(counts.data(), 255) / 100.0));
    for (int level = 0; level < 256; ++level) {
        canvas.MoveTo(level + 1, kBaseline - 1);
        const int height =
            RoundHalfEven(counts[static_cast<std::size_t>(level)] / static_cast<double>(scale));
        canvas.LineTo(level + 1, kBaseline - 1 - height);
    }

    vcl::TBitmap strip;
    strip.SetWidth(kStripWidth);
    strip.SetHeight(kStripHeight);
    MakeGradation(strip, vcl::clBlack, look.StripEnd, gsVertical);
    canvas.Draw(0, kBaseline + 1, strip);
    result.Assign(chart);
}

}  // namespace

void GetHistoGram(const vcl::TBitmap& Bmp, TChannelCounts& RedCount, TChannelCounts& GreenCount,
                  TChannelCounts& BlueCount, TChannelCounts& BrightCount, vcl::TBitmap& RedBmp,
                  vcl::TBitmap& GreenBmp, vcl::TBitmap& BlueBmp, vcl::TBitmap& BrightBmp) noexcept {
    // Any failure ends the call quietly: arrays and charts finished before it stay, the failing
    // chart and those after it are not delivered, and every temporary is released on the way out.
    try {
        CountChannels(Bmp, RedCount, GreenCount, BlueCount, BrightCount);
        DrawHistogramCharts(RedCount, GreenCount, BlueCount, BrightCount, RedBmp, GreenBmp, BlueBmp,
                            BrightBmp);
    } catch (...) {
    }
}

void DrawHistogramCharts(const TChannelCounts& RedCount, const TChannelCounts& GreenCount,
                         const TChannelCounts& BlueCount, const TChannelCounts& BrightCount,
                         vcl::TBitmap& RedBmp, vcl::TBitmap& GreenBmp, vcl::TBitmap& BlueBmp,
                         vcl::TBitmap& BrightBmp) {
    DrawChart(RedCount, {vcl::RGB(255, 0, 0), vcl::RGB(255, 0, 0)}, RedBmp);
    DrawChart(GreenCount, {vcl::RGB(0, 128, 0), vcl::RGB(0, 255, 0)}, GreenBmp);
    DrawChart(BlueCount, {vcl::RGB(0, 0, 255), vcl::RGB(0, 0, 255)}, BlueBmp);
    DrawChart(BrightCount, {vcl::RGB(0, 0, 0), vcl::RGB(255, 255, 255)}, BrightBmp);
}

std::int32_t MaxOfCounts(const std::int32_t* Values, int High) noexcept {
    std::int32_t largest = Values[0];
    for (int i = 1; i <= High; ++i) {
        if (largest < Values[i]) largest = Values[i];
    }
    return largest;
}

}  // namespace hgm
