#pragma once
// GetHistoGram: the red, green, blue and brightness histograms of a bitmap, as counts and as
// 258x111 charts with a colour-scale strip.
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
