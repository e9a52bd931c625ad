/*
 * Judges how far one image's channels lie from a reference and formats the result as JSON, an
 * aligned text table or CSV rows. The constructor does the judging once: it reads each measure
 * through CompareMetricValue, tests it against the bounds and stores what passed them as
 * "channel:metric" strings, which the JSON and text writers later print. Parsing a metric name
 * goes through CompareMetricName, so the name a bound is set by is the name reported when it is
 * passed.
 */
#include "records/compare_record.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "hgm/picture_analysis.h"
#include "text/csv.h"
#include "text/file_names.h"

namespace hgm::cli {
namespace {

// The list ParseCompareMetric searches. An enumerator added to CompareMetric needs an entry here
// as well as in the two switches, or its name would not parse.
constexpr CompareMetric kMetrics[] = {CompareMetric::ChiSquare, CompareMetric::Bhattacharyya,
                                      CompareMetric::Emd, CompareMetric::MeanDifference,
                                      CompareMetric::StddevDifference};

// The shortest text that reads back as the same number, as the JSON output writes it.
std::string Number(double value) {
    // A double's shortest form takes at most 24 characters, as in -2.2250738585072014e-308, so the
    // conversion cannot run out of room. to_chars writes no terminating zero, hence the string is
    // built from the two pointers.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return {text, end};
}

}  // namespace

bool ParseCompareMetric(const std::string& name, CompareMetric& metric) {
    // The match is exact, including case. On a miss `metric` keeps the value the caller gave it,
    // so the result must be tested before it is used.
    for (const CompareMetric m : kMetrics) {
        if (name == CompareMetricName(m)) {
            metric = m;
            return true;
        }
    }
    return false;
}

const char* CompareMetricName(CompareMetric metric) noexcept {
    switch (metric) {
        case CompareMetric::ChiSquare:
            return "chi_square";
        case CompareMetric::Bhattacharyya:
            return "bhattacharyya";
        case CompareMetric::Emd:
            return "emd";
        case CompareMetric::MeanDifference:
            return "mean_difference";
        case CompareMetric::StddevDifference:
            return "stddev_difference";
    }
    // Reached by a value that is none of the enumerators; the empty name is still a valid C string
    // to append.
    return "";
}

double CompareMetricValue(const HistogramComparison& c, CompareMetric metric) noexcept {
    switch (metric) {
        case CompareMetric::ChiSquare:
            return c.chiSquare;
        case CompareMetric::Bhattacharyya:
            return c.bhattacharyya;
        case CompareMetric::Emd:
            return c.earthMover;
        case CompareMetric::MeanDifference:
            // The stored difference is signed. Taking its size lets a bound of 5 catch a shift of
            // -8 as well as one of +8.
            return std::abs(c.meanDifference);
        case CompareMetric::StddevDifference:
            return std::abs(c.stddevDifference);
    }
    return 0.0;
}

CompareRecord::CompareRecord(std::string file, std::string reference, std::int32_t colors,
                             std::int32_t referenceColors,
                             std::array<HistogramComparison, 4> channels,
                             const std::vector<CompareBound>& bounds)
    : file_(std::move(file)),
      reference_(std::move(reference)),
      colors_(colors),
      referenceColors_(referenceColors),
      channels_(channels),
      bounded_(!bounds.empty()) {
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        for (const CompareBound& bound : bounds) {
            // The test is strict, so a value equal to its bound is within it: with emd bounded at
            // 2.0, red at 2.5 gives "red:emd" while green at 2.0 gives nothing. A NaN compares
            // false and is not listed either. Within a channel the entries follow the order of
            // `bounds`.
            if (CompareMetricValue(channels_[c], bound.metric) > bound.value) {
                over_.push_back(std::string(kChannelNames[c]) + ":" +
                                CompareMetricName(bound.metric));
            }
        }
    }
}

void CompareRecord::WriteJson(tools::JsonWriter& json) const {
    json.BeginObject();
    AddFileName(json, file_);
    json.Key("reference").String(reference_);
    json.Key("colors").Int(colors_).Key("reference_colors").Int(referenceColors_);
    if (region_) region_->WriteJson(json);
    json.Key("channels").BeginObject();
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        const HistogramComparison& m = channels_[c];
        json.Key(kChannelNames[c]).BeginObject();
        json.Key("intersection").Number(m.intersection);
        json.Key("chi_square").Number(m.chiSquare);
        json.Key("bhattacharyya").Number(m.bhattacharyya);
        json.Key("emd").Number(m.earthMover);
        json.Key("mean_difference").Number(m.meanDifference);
        json.Key("stddev_difference").Number(m.stddevDifference);
        json.EndObject();
    }
    json.EndObject();
    // An empty "over" array means bounds were set and none was passed; a missing key means there
    // were no bounds. over_ alone could not tell the two apart.
    if (bounded_) {
        json.Key("over").BeginArray();
        for (const std::string& o : over_) json.String(o);
        json.EndArray();
    }
    json.EndObject();
}

std::string CompareRecord::Text(bool) const {
    std::string text = TextName(file_) + " against " + TextName(reference_) + ": " +
                       std::to_string(colors_) + " colours (reference " +
                       std::to_string(referenceColors_) + ")\n";
    char line[160];
    // The widths here must stay equal to those of the row format below (7, 12, 12, 13, 10, 10,
    // 10), or the headings drift off their columns.
    std::snprintf(line, sizeof line, "%-7s %12s %12s %13s %10s %10s %10s\n", "channel",
                  "intersection", "chi_square", "bhattacharyya", "emd", "mean_diff", "stddev_diff");
    text += line;
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        const HistogramComparison& m = channels_[c];
        // The two differences print with an explicit sign, which the bounds ignore but a reader
        // needs to see the direction.
        std::snprintf(line, sizeof line, "%-7s %12.6f %12.6f %13.6f %10.4f %+10.4f %+10.4f\n",
                      kChannelNames[c], m.intersection, m.chiSquare, m.bhattacharyya, m.earthMover,
                      m.meanDifference, m.stddevDifference);
        text += line;
    }
    if (!over_.empty()) {
        text += "over the bounds:";
        for (const std::string& o : over_) text += " " + o;
        text += "\n";
    }
    return text;
}

std::string CompareRecord::CsvRows() const {
    std::string rows;
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        const HistogramComparison& m = channels_[c];
        // One row a channel, with the file, reference and colour counts repeated on each. The
        // field order must match CsvHeader. Number keeps full precision here, where the text table
        // rounds to four or six decimals.
        rows += CsvField(file_) + "," + CsvField(reference_) + "," + kChannelNames[c] + "," +
                Number(m.intersection) + "," + Number(m.chiSquare) + "," + Number(m.bhattacharyya) +
                "," + Number(m.earthMover) + "," + Number(m.meanDifference) + "," +
                Number(m.stddevDifference) + "," + std::to_string(colors_) + "," +
                std::to_string(referenceColors_) + "\n";
    }
    return rows;
}

}  // namespace hgm::cli
