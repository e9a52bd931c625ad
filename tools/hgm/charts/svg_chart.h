#pragma once
// A channel's histogram as an SVG picture of any size: bars over labelled axes (level 0 to 255
// across, pixels up, linear or logarithmic) and the channel's colour-scale strip under the
// level axis. It stands beside the fixed 258x111 bitmap charts, which stay as they are.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "hgm/channel_chart.h"
#include "hgm/color_channels.h"

namespace hgm::cli {

struct SvgChartSize {
    int width = 516;
    int height = 240;
};

inline constexpr SvgChartSize kSmallestSvgChart{200, 120};
inline constexpr SvgChartSize kLargestSvgChart{8192, 8192};

// `title` names the chart for people (the <title> and the heading); it is escaped.
std::string SvgChart(const TChannelCounts& counts, ChartChannel channel, BarScale scale,
                     SvgChartSize size, std::string_view title);
// Any channel's counts, of any number of levels (360 for hue, over a colour-wheel strip; the
// others beyond the four over a grey one).
std::string SvgChart(std::span<const std::uint64_t> counts, ColorChannel channel, BarScale scale,
                     SvgChartSize size, std::string_view title);

}  // namespace hgm::cli
