#pragma once
// ReportEntry: everything the report knows about one image once its analyses have run.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/analyses.h"
#include "cli/frames_option.h"
#include "hgm/alpha_share.h"
#include "hgm/channel_stats.h"
#include "hgm/deep_histogram.h"
#include "hgm/picture_analysis.h"
#include "hgm/top_colors.h"
#include "records/info_record.h"

namespace hgm::cli {

struct ReportEntry {
    std::string file;    // as given on the command line
    std::string folder;  // the image's folder inside the report folder (a single safe name)
    std::string error;   // "FILE: reason" when any step failed; the fields below are then unset
    std::string reason;  // the failure without the file name, for the records' "error"
    int width = 0;
    int height = 0;
    HistogramOutcome histogram;           // charts as PNG
    InfoFacts info;                       // the file's facts and the four texts, the sheet as PNG
    TopColors colors;                     // the distinct count and the ten most frequent colours
    std::vector<std::uint8_t> thumbnail;  // PNG, written as thumb.png into its folder
    // Of a file of several frames: which one this is. Every frame after the first of --frames
    // all has its files in the image's folder under names that begin with `prefix`.
    std::optional<FrameNote> frame;
    std::string prefix;
    AlphaMode alphaMode = AlphaMode::Ignore;
    std::uint64_t pixels = 0;                // counted (without the transparent with skip)
    std::optional<LevelCounts> alphaCounts;  // with --alpha channel
    ChannelStats alphaStats;
    std::vector<std::uint8_t> alphaChart;  // PNG, written as alpha.png beside the four
    bool rgbaColors = false;               // the top colours are 0xRRGGBBAA
    // With --depth 16: the levels counted and, of a deeper picture, the stored samples' counts
    // and statistics (the charts and colours stay of the 256 levels).
    std::optional<DeepLevels> deep;

    bool Deep() const noexcept { return deep && deep->bits > 8; }
    // The statistics of red, green, blue or bright (0 to 3) on the scale counted.
    ChannelStats StatsOf(std::size_t channel) const {
        return Deep() ? deep->stats[channel] : ComputeChannelStats(histogram.counts[channel]);
    }

    bool Ok() const noexcept { return error.empty(); }
    // The name the page shows: the file's, and the frame's when the file has several.
    std::string Shown() const {
        return frame && frame->frames > 1 ? file + " [" + frame->Text() + "]" : file;
    }
    // The name of one of this entry's files in its folder.
    std::string InFolder(const std::string& name) const { return folder + "/" + prefix + name; }
};

// The thumbnail's longest side, in pixels.
inline constexpr int kThumbnailSide = 96;

}  // namespace hgm::cli
