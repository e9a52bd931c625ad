/*
 * Turns counts or a bitmap into outcomes made of numbers, texts and encoded pictures. Counts from
 * a streamed picture go through NarrowCounts to HistogramFromCounts, which draws the charts, while
 * RunInfo works on a bitmap directly.
 */
#include "analysis/analyses.h"

#include <string>

#include "cli/output_file.h"
#include "hgm/histogram.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/picture_sink.h"
#include "vcl/pixel_format.h"

namespace hgm::cli {

namespace {

// The bitmap limit GetHistoGram's 24-bit working copy meets.
constexpr std::size_t kMaxBitmapBytes = (std::size_t{1} << 32) - 1;

}  // namespace

void RefuseWhatGetHistoGramRefuses(const vcl::TPictureLayout& layout) {
    // The size is checked at 24 bits a pixel whatever the picture's own format: 40000x40000 would
    // need 4800000000 bytes, over the limit of 4294967295, and is refused.
    if (!vcl::CheckedImageBytes(24, layout.Width, layout.Height, kMaxBitmapBytes)) {
        throw vcl::EOutOfMemory(
            "a bitmap of " + std::to_string(layout.Width) + "x" + std::to_string(layout.Height) +
            " pixels at 24 bits per pixel would need more than " + std::to_string(kMaxBitmapBytes) +
            " bytes, the limit for one bitmap");
    }
}

HistogramOutcome HistogramFromCounts(const std::array<TChannelCounts, 4>& counts,
                                     std::optional<vcl::TPictureFormat> chartFormat) {
    HistogramOutcome outcome;
    outcome.counts = counts;
    // Without a format nothing is drawn, and the chart vectors stay empty.
    if (!chartFormat) return outcome;
    std::array<vcl::TBitmap, 4> charts;
    DrawHistogramCharts(counts[0], counts[1], counts[2], counts[3], charts[0], charts[1], charts[2],
                        charts[3]);
    for (std::size_t i = 0; i < charts.size(); ++i) {
        outcome.charts[i] = EncodePicture(charts[i], *chartFormat);
    }
    return outcome;
}

std::array<TChannelCounts, 4> NarrowCounts(const std::array<LevelCounts, 4>& counts) noexcept {
    std::array<TChannelCounts, 4> narrow{};
    for (std::size_t c = 0; c < 4; ++c) {
        for (std::size_t level = 0; level < 256; ++level) {
            // The cast checks nothing. A picture that passed RefuseWhatGetHistoGramRefuses has at
            // most 4294967295 / 3 = 1431655765 pixels, so its counts fit in 32 signed bits.
            narrow[c][level] = static_cast<std::int32_t>(counts[c][level]);
        }
    }
    return narrow;
}

// An analyser of its own per call: components belong to one thread at a time, and the report
// runs analyses on several threads at once.
InfoOutcome RunInfo(const vcl::TBitmap& bitmap, std::optional<vcl::TPictureFormat> sheetFormat) {
    THistoGram analyser(nullptr);
    InfoOutcome outcome;
    vcl::TBitmap sheet;
    analyser.GetBMPInfo(bitmap, sheet, outcome.paletteText, outcome.pixelText, outcome.byteText,
                        outcome.bitText);
    // HasPalette reads the text GetBMPInfo fills in, so this test has to follow that call.
    if (sheetFormat && outcome.HasPalette()) outcome.sheet = EncodePicture(sheet, *sheetFormat);
    return outcome;
}

}  // namespace hgm::cli
