#pragma once
// GetHistoGram: the red, green, blue and brightness histograms of a bitmap, as counts and as
// 258x111 charts with a colour-scale strip. A chart's bars are the counts divided by a
// whole-number scale, the channel's largest count / 100 rounded (ties to even). A scale that
// rounds below 1 is taken as 1, so a source of 50 pixels or fewer still gets its four charts,
// each bar as tall as its count, rather than leaving the result bitmaps as they were.
#include <array>
#include <cstdint>

#include "vcl/bitmap.h"

namespace hgm {

using TChannelCounts = std::array<std::int32_t, 256>;

void GetHistoGram(const vcl::TBitmap& Bmp, TChannelCounts& RedCount, TChannelCounts& GreenCount,
                  TChannelCounts& BlueCount, TChannelCounts& BrightCount, vcl::TBitmap& RedBmp,
                  vcl::TBitmap& GreenBmp, vcl::TBitmap& BlueBmp, vcl::TBitmap& BrightBmp) noexcept;

// The four charts GetHistoGram draws from its counts, for counts made elsewhere (a picture
// analysed in bands). Raises what drawing raises (vcl::EOutOfMemory); a chart already drawn stays.
void DrawHistogramCharts(const TChannelCounts& RedCount, const TChannelCounts& GreenCount,
                         const TChannelCounts& BlueCount, const TChannelCounts& BrightCount,
                         vcl::TBitmap& RedBmp, vcl::TBitmap& GreenBmp, vcl::TBitmap& BlueBmp,
                         vcl::TBitmap& BrightBmp);

// The largest of Values[0..High], compared as signed 32-bit integers; entry 0 is always read.
std::int32_t MaxOfCounts(const std::int32_t* Values, int High) noexcept;

}  // namespace hgm
