#pragma once
// The compare command's record: how far an image's histograms lie from the reference's, channel
// by channel, and the distinct colours of both.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/record.h"
#include "cli/region_option.h"
#include "hgm/histogram_compare.h"

namespace hgm::cli {

// The measures a bound may be set on, by their JSON names; intersection is a similarity and
// takes none.
enum class CompareMetric : std::uint8_t {
    ChiSquare,
    Bhattacharyya,
    Emd,
    MeanDifference,
    StddevDifference,
};

struct CompareBound {
    CompareMetric metric;
    double value;
};

class CompareRecord final : public Record {
  public:
    CompareRecord(std::string file, std::string reference, std::int32_t colors,
                  std::int32_t referenceColors, std::array<HistogramComparison, 4> channels,
                  const std::vector<CompareBound>& bounds);

    // Only a region of each picture was compared.
    void SetRegion(RegionNote region) { region_ = std::move(region); }

    void WriteJson(tools::JsonWriter& json) const override;
    std::string Text(bool several) const override;
    std::string CsvRows() const override;

    // "red:emd"... for each channel and bound the image passes, in channel order.
    const std::vector<std::string>& Over() const noexcept { return over_; }

    static const char* CsvHeader() noexcept {
        return "file,reference,channel,intersection,chi_square,bhattacharyya,emd,"
               "mean_difference,stddev_difference,colors,reference_colors";
    }

  private:
    std::string file_;
    std::string reference_;
    std::int32_t colors_;
    std::int32_t referenceColors_;
    std::array<HistogramComparison, 4> channels_;
    bool bounded_;
    std::vector<std::string> over_;
    std::optional<RegionNote> region_;
};

// The metric of a JSON name ("emd"), or false.
bool ParseCompareMetric(const std::string& name, CompareMetric& metric);
const char* CompareMetricName(CompareMetric metric) noexcept;
// The value of `metric` in `c`; the differences count by their size.
double CompareMetricValue(const HistogramComparison& c, CompareMetric metric) noexcept;

}  // namespace hgm::cli
