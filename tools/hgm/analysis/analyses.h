#pragma once
// The three analyses the tool runs on an image, each turned into plain values and encoded
// pictures so that results can outlive the bitmaps and cross threads.
#include <array>
#include <cstdint>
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
    std::array<std::vector<std::uint8_t>, 4> Charts;  // encoded, same order
};

struct TInfoOutcome {
    std::string PaletteText, PixelText, ByteText, BitText;
    std::vector<std::uint8_t> Sheet;  // encoded
};

THistogramOutcome RunHistogram(const vcl::TBitmap& bitmap, vcl::TPictureFormat chartFormat);
TInfoOutcome RunInfo(const vcl::TBitmap& bitmap, vcl::TPictureFormat sheetFormat);
std::int32_t RunColors(const vcl::TBitmap& bitmap);

}  // namespace hgm::cli
