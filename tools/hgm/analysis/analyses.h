#pragma once
// The analyses the tool runs on an image, each turned into plain values and encoded pictures so
// that results can outlive the bitmaps and cross threads. Charts and sheets are encoded only when
// a format is given, that is when they are to be written.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hgm/channel_histogram.h"
#include "vcl/picture_file.h"

namespace vcl {
class TBitmap;
}

namespace hgm::cli {

inline constexpr std::array<const char*, 4> kChannelNames = {"red", "green", "blue", "bright"};

struct THistogramOutcome {
    std::array<TChannelCounts, 4> Counts{};           // red, green, blue, bright
    std::array<std::vector<std::uint8_t>, 4> Charts;  // encoded, same order; empty unless asked
};

struct TInfoOutcome {
    std::string PaletteText, PixelText, ByteText, BitText;
    std::vector<std::uint8_t> Sheet;  // encoded; empty unless asked

    // The specified method paints a sheet only for a palette, and says so by this text.
    bool HasPalette() const noexcept { return !PaletteText.empty(); }
};

THistogramOutcome RunHistogram(const vcl::TBitmap& bitmap,
                               std::optional<vcl::TPictureFormat> chartFormat);
// The sheet is encoded only for a picture with a palette.
TInfoOutcome RunInfo(const vcl::TBitmap& bitmap, std::optional<vcl::TPictureFormat> sheetFormat);
std::int32_t RunColors(const vcl::TBitmap& bitmap);

}  // namespace hgm::cli
