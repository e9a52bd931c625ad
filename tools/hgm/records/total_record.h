#pragma once
// The records of --total: what a batch's images hold together, after the images' own records.
// "file" is null; "files" counts the images that were read (failed ones add nothing).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/record.h"
#include "hgm/picture_analysis.h"

namespace hgm::cli {

// The summed level counts of every pixel of every image, with their statistics.
class HistogramTotalRecord final : public Record {
  public:
    HistogramTotalRecord(std::uint64_t files, std::uint64_t pixels,
                         std::vector<PictureAnalysis::ChannelCounts> channels,
                         std::vector<ColorChannel> shown, std::uint64_t achromatic,
                         bool statsRow = false);

    void WriteJson(tools::JsonWriter& json) const override;
    std::string Text(bool several) const override;
    std::string CsvRows() const override;

  private:
    std::uint64_t files_;
    std::uint64_t pixels_;
    std::vector<PictureAnalysis::ChannelCounts> channels_;  // the four first, then the others
    std::vector<ColorChannel> shown_;
    std::uint64_t achromatic_;
    bool hue_;
    bool statsRow_;
};

// The distinct colours of the union of every image's colours.
class ColorsTotalRecord final : public Record {
  public:
    ColorsTotalRecord(std::uint64_t files, std::uint64_t pixels, std::uint64_t colors);

    void WriteJson(tools::JsonWriter& json) const override;
    std::string Text(bool several) const override;
    bool TextIsBlock() const override { return false; }
    std::string CsvRows() const override;

  private:
    std::uint64_t files_;
    std::uint64_t pixels_;
    std::uint64_t colors_;
};

}  // namespace hgm::cli
