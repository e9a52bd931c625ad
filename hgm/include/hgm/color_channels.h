#pragma once
// Channels beside the four the histogram counts, from the same 8-bit red, green and blue:
//   luma        Rec. 709 Y' = 0.2126 R + 0.7152 G + 0.0722 B, rounded half up (256 levels);
//   luma601     Rec. 601 Y' = 0.299 R + 0.587 G + 0.114 B in the usual 15-bit fixed point,
//               (9798 R + 19235 G + 3735 B + 16384) >> 15, as image libraries compute it;
//   hue         HSV hue in whole degrees, rounded down (360 levels); a pixel with max = min has
//               no hue and is counted apart as achromatic;
//   saturation  HSV saturation 255 (max - min) / max, rounded half up, 0 where max = 0;
//   value       HSV value, max(R, G, B).
// Each level is computed in whole numbers, so it is the same on every machine.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace hgm {

enum class ColorChannel : std::uint8_t {
    Red,
    Green,
    Blue,
    Bright,
    Luma,
    Luma601,
    Hue,
    Saturation,
    Value,
};

inline constexpr int kHueLevels = 360;

// The name the tool, the records and the Python module use ("red", "luma601", "hue"...).
std::string_view ColorChannelName(ColorChannel channel) noexcept;
// The channel of a name, or nothing for an unknown one.
std::optional<ColorChannel> ColorChannelByName(std::string_view name) noexcept;
// 360 for hue, 256 for every other channel.
int ColorChannelLevels(ColorChannel channel) noexcept;
// The channel's level of one pixel, or -1 for the hue of an achromatic pixel.
int ColorChannelLevel(ColorChannel channel, std::uint8_t r, std::uint8_t g,
                      std::uint8_t b) noexcept;

// Counts of several channels, fed rows of BGR888 pixels (blue, green, red).
class ChannelCounter {
  public:
    explicit ChannelCounter(std::vector<ColorChannel> channels);

    void AddBgr(const std::uint8_t* bgr, std::size_t pixels) noexcept;
    void Merge(const ChannelCounter& other) noexcept;

    const std::vector<ColorChannel>& Channels() const noexcept { return channels_; }
    // The counts of the i-th channel asked for.
    std::span<const std::uint64_t> Counts(std::size_t i) const noexcept { return counts_[i]; }
    // Pixels without a hue (counted only when hue is among the channels).
    std::uint64_t Achromatic() const noexcept { return achromatic_; }

  private:
    std::vector<ColorChannel> channels_;
    std::vector<std::vector<std::uint64_t>> counts_;
    std::uint64_t achromatic_ = 0;
};

// The circular mean of hue counts in degrees (0 to 360), or nothing when the hues cancel out or
// there are none.
std::optional<double> CircularMeanHue(std::span<const std::uint64_t> counts) noexcept;

}  // namespace hgm
