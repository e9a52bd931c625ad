#pragma once
// The 258x111 chart of one channel's counts that GetHistoGram draws, with the bar height rule as
// a choice: GetHistoGram's whole-number scale, or a logarithmic scale on which one spike does not
// flatten every other bar.
#include <array>

#include "hgm/channel_histogram.h"
#include "vcl/bitmap.h"

namespace hgm {

enum class ChartChannel { Red, Green, Blue, Bright };
enum class BarScale {
    Linear,       // count / round(max / 100), ties to even, the scale taken as 1 below 1
    Logarithmic,  // round(100 * ln(1 + count) / ln(1 + max)); 0 everywhere when max is 0
};

// The height in pixels of each level's bar.
std::array<int, 256> ChartBarHeights(const TChannelCounts& counts, BarScale scale);

// Replaces `result` with the channel's chart: frame, baseline, bars in the channel's colour and
// the colour-scale strip under them.
void DrawChannelChart(const TChannelCounts& counts, ChartChannel channel, BarScale scale,
                      vcl::TBitmap& result);

}  // namespace hgm
