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
#include "hgm/picture_analysis.h"
#include "vcl/picture_file.h"

namespace vcl {
class TBitmap;
struct TPictureLayout;
}  // namespace vcl

namespace hgm::cli {

using hgm::kChannelNames;

struct HistogramOutcome {
    std::array<TChannelCounts, 4> counts{};           // red, green, blue, bright
    std::array<std::vector<std::uint8_t>, 4> charts;  // encoded, same order; empty unless asked
};

struct InfoOutcome {
    std::string paletteText, pixelText, byteText, bitText;
    std::vector<std::uint8_t> sheet;  // encoded; empty unless asked

    // GetBMPInfo paints a sheet only for a palette, and says so by this text.
    bool HasPalette() const noexcept { return !paletteText.empty(); }
};

// The charts of counts made elsewhere (a picture analysed in bands), drawn as GetHistoGram draws
// them.
HistogramOutcome HistogramFromCounts(const std::array<TChannelCounts, 4>& counts,
                                     std::optional<vcl::TPictureFormat> chartFormat);
// Raises EOutOfMemory, with the reason, for a picture too large for GetHistoGram's 24-bit working
// copy. The bands need no such copy, but a picture the method cannot count gets no histograms
// from a stream either, so that the tool's numbers are always the method's.
void RefuseWhatGetHistoGramRefuses(const vcl::TPictureLayout& layout);
// The four counts of a streamed analysis in GetHistoGram's arrays.
std::array<TChannelCounts, 4> NarrowCounts(const std::array<LevelCounts, 4>& counts) noexcept;

// The sheet is encoded only for a picture with a palette.
InfoOutcome RunInfo(const vcl::TBitmap& bitmap, std::optional<vcl::TPictureFormat> sheetFormat);

}  // namespace hgm::cli
