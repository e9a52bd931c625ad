#include "hgm/channel_histogram.h"

#include <utility>

#include "hgm/channel_chart.h"
#include "histogram_tally.h"

namespace hgm {
namespace {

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
    DrawChannelChart(RedCount, ChartChannel::Red, BarScale::Linear, RedBmp);
    DrawChannelChart(GreenCount, ChartChannel::Green, BarScale::Linear, GreenBmp);
    DrawChannelChart(BlueCount, ChartChannel::Blue, BarScale::Linear, BlueBmp);
    DrawChannelChart(BrightCount, ChartChannel::Bright, BarScale::Linear, BrightBmp);
}

std::int32_t MaxOfCounts(const std::int32_t* Values, int High) noexcept {
    std::int32_t largest = Values[0];
    for (int i = 1; i <= High; ++i) {
        if (largest < Values[i]) largest = Values[i];
    }
    return largest;
}

}  // namespace hgm
