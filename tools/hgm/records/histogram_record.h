#pragma once
// The histogram command's record: the four count arrays of an image, their statistics, and the
// charts written, if any.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/frames_option.h"
#include "cli/record.h"
#include "cli/region_option.h"
#include "hgm/alpha_share.h"
#include "hgm/channel_histogram.h"
#include "hgm/channel_stats.h"
#include "hgm/color_channels.h"
#include "hgm/picture_analysis.h"

namespace hgm::cli {

// The channels a record shows in text and CSV, in the order asked for (--channels), and the
// counts of those beyond the four.
struct ChannelSelection {
    std::vector<ColorChannel> shown{ColorChannel::Red, ColorChannel::Green, ColorChannel::Blue,
                                    ColorChannel::Bright};
    std::vector<PictureAnalysis::ChannelCounts> extra;  // in the order of `shown`
    std::uint64_t achromatic = 0;                       // pixels without a hue
    bool hue = false;                                   // hue is among `shown`
    std::optional<std::uint64_t> pixels;                // counted, when not width x height
    std::optional<RegionNote> region;                   // only a region was counted
    std::optional<AlphaShare> alpha;                    // of a picture with alpha
    AlphaMode alphaMode = AlphaMode::Ignore;
    std::optional<LevelCounts> alphaCounts;  // with AlphaMode::Channel
    ChannelStats alphaStats;
    bool statsRow = false;  // --stats: CSV is one row of statistics, not the counts
    // With --depth 16: the levels counted, and the four channels' counts of a deeper picture's
    // stored samples, shown instead of the 256 levels (the charts stay of those).
    std::optional<DeepLevels> deep;
    // The further channels' charts written (with -o): channel and path, empty when left out.
    std::vector<std::pair<std::string, std::string>> extraCharts;
};

// --stats: the header of one row an image, "file,width,height,pixels" and CHANNEL_min... for each
// channel shown.
std::string StatsCsvHeader(const std::vector<ColorChannel>& shown);
// That row's fields after "file", for an image of these statistics, in the order of `shown`.
std::string StatsCsvFields(int width, int height, std::int64_t pixels,
                           const std::vector<ChannelStats>& stats);

class HistogramRecord final : public Record {
  public:
    HistogramRecord(std::string file, int width, int height,
                    const std::array<TChannelCounts, 4>& counts,
                    std::optional<std::array<std::string, 4>> charts,
                    ChannelSelection channels = {});

    // The frame counted, of a file of several.
    void SetFrame(std::optional<FrameNote> frame) { frame_ = frame; }

    void WriteJson(tools::JsonWriter& json) const override;
    std::string Text(bool several) const override;
    std::string CsvRows() const override;

    static const char* CsvHeader() noexcept { return "file,level,red,green,blue,bright"; }
    // "file,level," and the channels shown.
    static std::string CsvHeader(const std::vector<ColorChannel>& shown);

  private:
    const ChannelStats& StatsOf(ColorChannel channel) const;
    bool Deep() const noexcept { return channels_.deep && channels_.deep->bits > 8; }
    std::int64_t Pixels() const noexcept;

    std::string file_;
    int width_;
    int height_;
    std::array<TChannelCounts, 4> counts_;
    std::array<ChannelStats, 4> stats_;
    std::optional<std::array<std::string, 4>> charts_;
    ChannelSelection channels_;
    std::optional<FrameNote> frame_;
};

// The statistics of one channel as a JSON object, in the order the documentation lists them.
void WriteStatsJson(tools::JsonWriter& json, const ChannelStats& stats);

}  // namespace hgm::cli
