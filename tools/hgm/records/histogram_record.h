#pragma once
// The histogram command's record: the four count arrays of an image, their statistics, and the
// charts written, if any.
#include <array>
#include <optional>
#include <string>

#include "cli/record.h"
#include "hgm/channel_histogram.h"
#include "hgm/channel_stats.h"

namespace hgm::cli {

class HistogramRecord final : public Record {
  public:
    HistogramRecord(std::string file, int width, int height,
                    const std::array<TChannelCounts, 4>& counts,
                    std::optional<std::array<std::string, 4>> charts);

    void WriteJson(tools::JsonWriter& json) const override;
    std::string Text(bool several) const override;
    std::string CsvRows() const override;

    static const char* CsvHeader() noexcept { return "file,level,red,green,blue,bright"; }

  private:
    std::string file_;
    int width_;
    int height_;
    std::array<TChannelCounts, 4> counts_;
    std::array<ChannelStats, 4> stats_;
    std::optional<std::array<std::string, 4>> charts_;
};

// The statistics of one channel as a JSON object, in the order the documentation lists them.
void WriteStatsJson(tools::JsonWriter& json, const ChannelStats& stats);

}  // namespace hgm::cli
