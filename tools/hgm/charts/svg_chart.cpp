/*
 * Writes a histogram as one SVG text. Both SvgChart overloads turn their channel into a Look and
 * pass 64-bit counts to Chart, which clamps the size, finds the largest count and appends the
 * elements in painting order, from the background to the labels. Bars and count labels get their
 * heights from the same fraction function, so they agree on either scale.
 */
#include "charts/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

#include "html_text.h"

namespace hgm::cli {
namespace {

// Room around the plot for the heading, the count labels, the strip and the level labels.
constexpr int kLeft = 64;
constexpr int kRight = 14;
constexpr int kTop = 28;
// Has to hold the level labels, whose baseline lies 25 units below the plot, and the axis title,
// 44 units below it.
constexpr int kBottom = 52;
constexpr int kStrip = 10;
// Axes of more levels than hue's say how many there are (the levels of deep samples).
constexpr int kHueLevelsShown = 360;

// The colours and the name of one channel's chart. The pointers own nothing, so they must point to
// text that outlives the chart, as literals do. The name goes unescaped into the gradient's id and
// must suit one.
struct Look {
    const char* bar;
    const char* stripEnd;
    const char* name;
    bool hue = false;  // the strip runs round the colour wheel
};

Look LookOf(ChartChannel channel) noexcept {
    switch (channel) {
        case ChartChannel::Red:
            return {"#ff0000", "#ff0000", "red"};
        case ChartChannel::Green:
            return {"#008000", "#00ff00", "green"};
        case ChartChannel::Blue:
            return {"#0000ff", "#0000ff", "blue"};
        case ChartChannel::Bright:
            break;
    }
    return {"#000000", "#ffffff", "bright"};
}

Look LookOf(ColorChannel channel) noexcept {
    switch (channel) {
        case ColorChannel::Red:
            return LookOf(ChartChannel::Red);
        case ColorChannel::Green:
            return LookOf(ChartChannel::Green);
        case ColorChannel::Blue:
            return LookOf(ChartChannel::Blue);
        case ColorChannel::Hue:
            return {"#606060", "#ff0000", "hue", true};
        case ColorChannel::Saturation:
            return {"#606060", "#ff0000", "saturation"};
        case ColorChannel::Bright:
        case ColorChannel::Luma:
        case ColorChannel::Luma601:
        case ColorChannel::Value:
            break;
    }
    // The name is later read as a C string, so the text behind the view must end in a null and
    // stay alive after this call.
    return {"#000000", "#ffffff", std::string_view(ColorChannelName(channel)).data()};
}

// Two decimals at most, to keep the paths short: 12.50 becomes 12.5 and 64.00 becomes 64. The
// format always writes a decimal point, which stops the loop before it can eat the zeros of 100.
std::string Num(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// The counts at which the pixel axis is labelled: 0, round steps up to the largest count, and
// the largest count itself.
std::vector<std::int64_t> CountTicks(std::int64_t largest, BarScale scale) {
    std::vector<std::int64_t> ticks{0};
    if (largest <= 0) return ticks;
    if (scale == BarScale::Logarithmic) {
        for (std::int64_t p = 1; p < largest; p *= 10) {
            // At the last power of ten below the largest count, the label is dropped if the top is
            // less than three times as high: 250 gives 0, 1, 10, 250, while 500 gives 0, 1, 10,
            // 100, 500.
            if (p * 10 > largest && largest < p * 3) break;  // keep clear of the top label
            ticks.push_back(p);
        }
    } else {
        // Aims at about five steps, rounded up to 1, 2, 5 or 10 times a power of ten. For 1234 the
        // rough step is 246.8, the magnitude 100 and the step 500.
        const double rough = static_cast<double>(largest) / 5.0;
        const double magnitude = std::pow(10.0, std::floor(std::log10(std::max(1.0, rough))));
        double step = magnitude;
        for (const double m : {1.0, 2.0, 5.0, 10.0}) {
            if (magnitude * m >= rough) {
                step = magnitude * m;
                break;
            }
        }
        // The step must be at least 1, or the loop below would not end.
        const auto whole = std::max<std::int64_t>(1, static_cast<std::int64_t>(step));
        // Ticks stop short of seven eighths of the largest count to leave room for its own label:
        // for 1234, 1000 still passes and 1500 does not.
        for (std::int64_t v = whole; v * 8 < largest * 7; v += whole) ticks.push_back(v);
    }
    ticks.push_back(largest);
    return ticks;
}

}  // namespace

namespace {

// Draws the chart for both overloads. The counts must not be empty, since the plot's width is
// divided by their number.
std::string Chart(std::span<const std::uint64_t> counts, const Look& look, BarScale scale,
                  SvgChartSize size, std::string_view title) {
    const int width = std::clamp(size.width, kSmallestSvgChart.width, kLargestSvgChart.width);
    const int height = std::clamp(size.height, kSmallestSvgChart.height, kLargestSvgChart.height);
    const double plotW = width - kLeft - kRight;
    const double plotH = height - kTop - kBottom;
    const double base = kTop + plotH;
    const auto levels = static_cast<int>(counts.size());
    const double barW = plotW / static_cast<double>(levels);
    std::uint64_t largestCount = 0;
    for (const std::uint64_t n : counts) largestCount = std::max(largestCount, n);
    const auto largest = static_cast<std::int64_t>(largestCount);
    const bool log = scale == BarScale::Logarithmic;
    // The share of the plot's height a count takes. Adding 1 before the logarithm keeps a count of
    // 1 visible; with a largest count of 99, a count of 9 reaches log 10 / log 100, half the
    // height. The early return also avoids 0 / 0 when no level has pixels.
    const auto fraction = [&](double count) {
        if (largest <= 0 || count <= 0) return 0.0;
        return log ? std::log1p(count) / std::log1p(static_cast<double>(largest))
                   : count / static_cast<double>(largest);
    };

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                      "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                      std::to_string(width) + " " + std::to_string(height) +
                      "\" font-family=\"sans-serif\" font-size=\"11\" role=\"img\">\n";
    const std::string escaped = tools::HtmlEscape(title);
    svg += "<title>" + escaped + "</title>\n";
    svg += "<rect class=\"background\" width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg += "<text class=\"heading\" x=\"" + std::to_string(kLeft) +
           "\" y=\"18\" font-size=\"13\">" + escaped + "</text>\n";
    if (look.hue) {
        // Red, yellow, green, cyan, blue, magenta and red again, a sixth of the turn apart.
        svg += "<defs><linearGradient id=\"strip-hue\">";
        const char* wheel[] = {"#ff0000", "#ffff00", "#00ff00", "#00ffff",
                               "#0000ff", "#ff00ff", "#ff0000"};
        for (int i = 0; i < 7; ++i) {
            svg += "<stop offset=\"" + Num(i / 6.0) + "\" stop-color=\"" + wheel[i] + "\"/>";
        }
        svg += "</linearGradient></defs>\n";
    } else {
        // The id carries the channel's name so that charts of different channels can share a page
        // without taking each other's gradient. The strip's fill below must spell the same id.
        svg += "<defs><linearGradient id=\"strip-" + std::string(look.name) +
               "\"><stop offset=\"0\" stop-color=\"#000000\"/><stop offset=\"1\" stop-color=\"" +
               look.stripEnd + "\"/></linearGradient></defs>\n";
    }

    // Bars: one path, a closed box per level with pixels. More levels than the plot is wide (the
    // 65536 of 16-bit samples) share a bar a unit wide, as tall as the most of theirs.
    const std::size_t columns =
        levels > kHueLevelsShown
            ? std::min<std::size_t>(counts.size(),
                                    static_cast<std::size_t>(std::max(1.0, std::floor(plotW))))
            : counts.size();
    const double columnW = plotW / static_cast<double>(columns);
    svg += "<path class=\"bars\" fill=\"" + std::string(look.bar) + "\" d=\"";
    for (std::size_t column = 0; column < columns; ++column) {
        // Each column ends where the next begins, so every level falls in exactly one. With 65536
        // levels on a plot 722 units wide, column 0 takes levels 0 to 89 and column 1 levels 90 to
        // 180.
        const std::size_t from = column * counts.size() / columns;
        const std::size_t to = (column + 1) * counts.size() / columns;
        std::uint64_t most = 0;
        for (std::size_t level = from; level < to; ++level) most = std::max(most, counts[level]);
        const double h = fraction(static_cast<double>(most)) * plotH;
        if (h <= 0) continue;
        // Starts on the base line, goes right, up, back left and closes. The height is negated
        // because y grows downwards in SVG.
        svg += "M" + Num(kLeft + static_cast<double>(column) * columnW) + " " + Num(base) + "h" +
               Num(columnW) + "v" + Num(-h) + "h" + Num(-columnW) + "z";
    }
    svg += "\"/>\n";

    // Axes, the strip and the labels.
    svg += "<g class=\"axes\" stroke=\"#000000\" fill=\"none\">";
    svg += "<path d=\"M" + std::to_string(kLeft) + " " + std::to_string(kTop) + "V" + Num(base) +
           "H" + Num(kLeft + plotW) + "\"/></g>\n";
    svg += "<rect class=\"strip\" x=\"" + std::to_string(kLeft) + "\" y=\"" + Num(base + 2) +
           "\" width=\"" + Num(plotW) + "\" height=\"" + std::to_string(kStrip) +
           "\" fill=\"url(#strip-" + look.name + ")\" stroke=\"#000000\" stroke-width=\"0.5\"/>\n";
    svg += "<g class=\"level-labels\" text-anchor=\"middle\">";
    // For 256 levels the labels are 0, 64, 128, 192 and 255.
    const int quarter = levels / 4;
    for (const int level : {0, quarter, 2 * quarter, 3 * quarter, levels - 1}) {
        // Half a level is added so that the label stands under the middle of its level.
        svg += "<text x=\"" + Num(kLeft + (level + 0.5) * barW) + "\" y=\"" +
               Num(base + kStrip + 15) + "\">" + std::to_string(level) + "</text>";
    }
    svg += "</g>\n";
    svg += "<text class=\"axis-title\" x=\"" + Num(kLeft + plotW / 2) + "\" y=\"" +
           std::to_string(height - 8) + "\" text-anchor=\"middle\">" +
           (levels > kHueLevelsShown ? "level (of " + std::to_string(levels) + ")" : "level") +
           "</text>\n";
    svg += "<g class=\"count-labels\" text-anchor=\"end\">";
    // A chart without pixels gets the single label 0, on the base line.
    for (const std::int64_t tick : CountTicks(largest, scale)) {
        const double y = base - fraction(static_cast<double>(tick)) * plotH;
        // The text's baseline is put 4 units lower so that the digits stand beside their height,
        // not above it.
        svg += "<text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + Num(y + 4) + "\">" +
               std::to_string(tick) + "</text>";
    }
    svg += "</g>\n";
    svg += "<text class=\"axis-title\" transform=\"translate(14 " + Num(kTop + plotH / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">" +
           std::string(log ? "pixels (logarithmic)" : "pixels") + "</text>\n";
    svg += "</svg>\n";
    return svg;
}

}  // namespace

std::string SvgChart(const TChannelCounts& counts, ChartChannel channel, BarScale scale,
                     SvgChartSize size, std::string_view title) {
    std::vector<std::uint64_t> wide(counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // A negative count cast to unsigned would become a huge largest count and flatten all the
        // other bars, so it becomes 0.
        wide[i] = counts[i] > 0 ? static_cast<std::uint64_t>(counts[i]) : 0;
    }
    return Chart(wide, LookOf(channel), scale, size, title);
}

std::string SvgChart(std::span<const std::uint64_t> counts, ColorChannel channel, BarScale scale,
                     SvgChartSize size, std::string_view title) {
    return Chart(counts, LookOf(channel), scale, size, title);
}

}  // namespace hgm::cli
