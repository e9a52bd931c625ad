/*
 * Turns 8-bit RGB pixels into levels of a chosen channel and counts them. ChannelCounter sizes one
 * table per requested channel when constructed, AddBgr sends each pixel through ColorChannelLevel
 * into those tables, and Merge sums tables filled separately. Grey pixels have no hue, so they are
 * tallied apart from the hue levels, and CircularMeanHue averages a hue table as angles.
 */
#include "hgm/color_channels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace hgm {
namespace {

// Indexed by the enumerator's value in both directions, so the order here must follow
// ColorChannel's.
constexpr std::array<std::string_view, 9> kNames = {
    "red", "green", "blue", "bright", "luma", "luma601", "hue", "saturation", "value"};

// Floor division for a possibly negative numerator and a positive denominator.
int FloorDiv(int n, int d) noexcept {
    // -60 over 255 gives -(314 / 255) = -1, where plain division would give 0.
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

int Hue(int r, int g, int b) noexcept {
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    const int d = max - min;
    if (d == 0) return -1;
    int h;
    if (max == r)
        h = FloorDiv(60 * (g - b), d);
    else if (max == g)
        h = 120 + FloorDiv(60 * (b - r), d);
    else
        h = 240 + FloorDiv(60 * (r - g), d);
    // Only the red sector can fall below zero: (255, 0, 1) gives -1, which becomes 359.
    return h < 0 ? h + 360 : h;
}

}  // namespace

std::string_view ColorChannelName(ColorChannel channel) noexcept {
    return kNames[static_cast<std::size_t>(channel)];
}

std::optional<ColorChannel> ColorChannelByName(std::string_view name) noexcept {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<ColorChannel>(i);
    return std::nullopt;
}

int ColorChannelLevels(ColorChannel channel) noexcept {
    return channel == ColorChannel::Hue ? kHueLevels : 256;
}

int ColorChannelLevel(ColorChannel channel, std::uint8_t r8, std::uint8_t g8,
                      std::uint8_t b8) noexcept {
    const int r = r8;
    const int g = g8;
    const int b = b8;
    switch (channel) {
        case ColorChannel::Red:
            return r;
        case ColorChannel::Green:
            return g;
        case ColorChannel::Blue:
            return b;
        case ColorChannel::Bright:
            return (r + g + b) / 3;
        case ColorChannel::Luma:
            // The weights sum to 10000 and the 5000 rounds to nearest, so white stays 255.
            return (2126 * r + 7152 * g + 722 * b + 5000) / 10000;
        case ColorChannel::Luma601:
            return (9798 * r + 19235 * g + 3735 * b + 16384) >> 15;
        case ColorChannel::Hue:
            return Hue(r, g, b);
        case ColorChannel::Saturation: {
            const int max = std::max({r, g, b});
            if (max == 0) return 0;
            const int d = max - std::min({r, g, b});
            // 255 * d / max rounded to nearest in whole numbers: d = 50 and max = 200 give 25700 /
            // 400 = 64.
            return (510 * d + max) / (2 * max);
        }
        case ColorChannel::Value:
            return std::max({r, g, b});
    }
    return 0;
}

ChannelCounter::ChannelCounter(std::vector<ColorChannel> channels)
    : channels_(std::move(channels)) {
    for (const ColorChannel c : channels_)
        counts_.emplace_back(static_cast<std::size_t>(ColorChannelLevels(c)), 0);
}

void ChannelCounter::AddBgr(const std::uint8_t* bgr, std::size_t pixels) noexcept {
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        const ColorChannel channel = channels_[i];
        std::uint64_t* const counts = counts_[i].data();
        const std::uint8_t* p = bgr;
        for (std::size_t n = 0; n < pixels; ++n, p += 3) {
            const int level = ColorChannelLevel(channel, p[2], p[1], p[0]);
            // Hue gives -1 for grey, which must not index the table.
            if (level < 0)
                ++achromatic_;
            else
                ++counts[level];
        }
    }
}

// Tables are paired by position, not by channel, so both counters need the same channel list in
// the same order.
void ChannelCounter::Merge(const ChannelCounter& other) noexcept {
    for (std::size_t i = 0; i < counts_.size() && i < other.counts_.size(); ++i)
        for (std::size_t level = 0; level < counts_[i].size(); ++level)
            counts_[i][level] += other.counts_[i][level];
    achromatic_ += other.achromatic_;
}

// Sums a vector per level, weighted by its count, so equal counts at 350 and 10 meet at the 0/360
// point rather than at 180.
std::optional<double> CircularMeanHue(std::span<const std::uint64_t> counts) noexcept {
    double x = 0.0;
    double y = 0.0;
    for (std::size_t level = 0; level < counts.size(); ++level) {
        if (counts[level] == 0) continue;
        const double angle = static_cast<double>(level) * std::numbers::pi / 180.0;
        x += static_cast<double>(counts[level]) * std::cos(angle);
        y += static_cast<double>(counts[level]) * std::sin(angle);
    }
    // An empty table, or directions that cancel, such as one pixel each at 0 and 180, leaves no
    // angle to report.
    if (std::hypot(x, y) < 1e-9 * (std::abs(x) + std::abs(y) + 1.0)) return std::nullopt;
    double mean = std::atan2(y, x) * 180.0 / std::numbers::pi;
    if (mean < 0) mean += 360.0;
    return mean;
}

}  // namespace hgm
