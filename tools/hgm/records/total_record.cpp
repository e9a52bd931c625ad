/*
 * Writes the two closing records of a batch, one with the summed channel histograms and one with
 * the number of distinct colours, as JSON, as text or as CSV. Both take finished sums in their
 * constructors and only format them, so no output method changes a record and they may be called
 * in any order. In the histogram record the channels to show decide which columns and lines appear
 * in text and CSV and in what order, while JSON gives each channel held. A total belongs to no
 * single file, so JSON has a null file and CSV rows open with a comma.
 */
#include "records/total_record.h"

#include <algorithm>
#include <cstdio>

#include "hgm/analysis_total.h"
#include "records/histogram_record.h"

namespace hgm::cli {
namespace {

// Returns the line without a newline, because the histogram text ends it itself while the colours
// text sets it in brackets. Only the files take a singular: 1 and 500 give "total: 1 file, 500
// pixels", and 0 gives "0 files".
std::string TotalLine(std::uint64_t files, std::uint64_t pixels) {
    return "total: " + std::to_string(files) + (files == 1 ? " file, " : " files, ") +
           std::to_string(pixels) + " pixels";
}

}  // namespace

// The search for Hue reads the member shown_, not the parameter, which has been moved from by
// then. This works because members are initialised in the order the class declares them, and there
// shown_ stands before hue_. Moving hue_ above shown_ in the class would search a vector not yet
// constructed.
HistogramTotalRecord::HistogramTotalRecord(std::uint64_t files, std::uint64_t pixels,
                                           std::vector<PictureAnalysis::ChannelCounts> channels,
                                           std::vector<ColorChannel> shown,
                                           std::uint64_t achromatic, bool statsRow)
    : files_(files),
      pixels_(pixels),
      channels_(std::move(channels)),
      shown_(std::move(shown)),
      achromatic_(achromatic),
      hue_(std::find(shown_.begin(), shown_.end(), ColorChannel::Hue) != shown_.end()),
      statsRow_(statsRow) {}

// Ignores shown_ except through hue_: the counts, the statistics and the unit values are written
// for each entry of channels_, in that vector's order. The counters are unsigned and are cast
// because they are written as signed 64-bit integers.
void HistogramTotalRecord::WriteJson(tools::JsonWriter& json) const {
    json.BeginObject();
    json.Key("file").Null();
    json.Key("files").Int(static_cast<std::int64_t>(files_));
    json.Key("pixels").Int(static_cast<std::int64_t>(pixels_));
    for (const auto& c : channels_) {
        json.Key(std::string(ColorChannelName(c.channel))).BeginArray();
        for (const std::uint64_t n : c.counts) json.Int(static_cast<std::int64_t>(n));
        json.EndArray();
    }
    // The key is left out altogether when hue is not shown, so a reader must not expect a zero
    // there.
    if (hue_) json.Key("achromatic").Int(static_cast<std::int64_t>(achromatic_));
    json.Key("stats").BeginObject();
    for (const auto& c : channels_) {
        json.Key(std::string(ColorChannelName(c.channel)));
        WriteStatsJson(json, c.stats);
    }
    json.EndObject();
    // The numbers a training pipeline normalises with: the levels on the 0..1 scale.
    json.Key("unit").BeginObject();
    for (const auto& c : channels_) {
        // The scale is asked for per channel, since channels need not share one range. Mean and
        // deviation are divided by the same number: on a scale of 255, a mean of 51 and a
        // deviation of 25.5 would become 0.2 and 0.1.
        const double scale = UnitScale(c.channel);
        json.Key(std::string(ColorChannelName(c.channel))).BeginObject();
        json.Key("mean").Number(c.stats.mean / scale).Key("stddev").Number(c.stats.stddev / scale);
        json.EndObject();
    }
    json.EndObject();
    json.EndObject();
}

// The flag for several files makes no difference here, as the total has the same layout in either
// case.
std::string HistogramTotalRecord::Text(bool) const {
    std::string text = TotalLine(files_, pixels_) + "\n";
    // The heading takes 55 characters: five columns of 10, four spaces and the newline. The widths
    // are minimums, so a longer name or number pushes its line wider, and snprintf cuts the line
    // at 95 characters rather than overrun the buffer.
    char line[96];
    std::snprintf(line, sizeof line, "%-10s %10s %10s %10s %10s\n", "channel", "mean", "stddev",
                  "mean 0..1", "std 0..1");
    text += line;
    // The outer loop runs over shown_ so that the lines follow the order asked for, not the order
    // of storage. A shown channel with no entry in channels_ gets no line.
    for (const ColorChannel channel : shown_) {
        for (const auto& c : channels_) {
            if (c.channel != channel) continue;
            const double scale = UnitScale(c.channel);
            // The name is copied into a string to be sure of a terminating zero for %s. The
            // temporary lives until the call returns, which is long enough here.
            std::snprintf(line, sizeof line, "%-10s %10.4f %10.4f %10.6f %10.6f\n",
                          std::string(ColorChannelName(channel)).c_str(), c.stats.mean,
                          c.stats.stddev, c.stats.mean / scale, c.stats.stddev / scale);
            text += line;
        }
    }
    if (hue_) text += "achromatic " + std::to_string(achromatic_) + " pixels (no hue)\n";
    return text;
}

std::string HistogramTotalRecord::CsvRows() const {
    // The statistics form replaces the level rows: one line for the whole batch, with the
    // channels' statistics gathered in the order of shown_.
    if (statsRow_) {
        std::vector<ChannelStats> stats;
        for (const ColorChannel channel : shown_) {
            for (const auto& c : channels_) {
                if (c.channel == channel) stats.push_back(c.stats);
            }
        }
        // The file column is empty, and so are width and height: every file.
        return "," + StatsCsvFields(0, 0, static_cast<std::int64_t>(pixels_), stats) + "\n";
    }
    std::string rows;
    // Hue has its own number of levels, so the table is given that many rows as soon as hue is
    // among the shown channels.
    const std::size_t levels = hue_ ? kHueLevels : 256;
    for (std::size_t level = 0; level < levels; ++level) {
        rows += "," + std::to_string(level);  // the file column is empty: every file
        for (const ColorChannel channel : shown_) {
            // The comma is written before the counts are looked up. A channel that has no count at
            // this level thus leaves an empty cell, and the columns after it stay in place: counts
            // 12 and 5 at level 0 give ",0,12,5", and without the second ",0,12,".
            rows += ",";
            for (const auto& c : channels_) {
                if (c.channel == channel && level < c.counts.size()) {
                    rows += std::to_string(c.counts[level]);
                }
            }
        }
        rows += "\n";
    }
    return rows;
}

ColorsTotalRecord::ColorsTotalRecord(std::uint64_t files, std::uint64_t pixels,
                                     std::uint64_t colors)
    : files_(files), pixels_(pixels), colors_(colors) {}

void ColorsTotalRecord::WriteJson(tools::JsonWriter& json) const {
    json.BeginObject();
    json.Key("file").Null();
    json.Key("files").Int(static_cast<std::int64_t>(files_));
    json.Key("pixels").Int(static_cast<std::int64_t>(pixels_));
    json.Key("colors").Int(static_cast<std::int64_t>(colors_));
    json.EndObject();
}

// The number comes first and a tab sets it off: 42 colours in 3 files of 500 pixels give "42", a
// tab, then "(total: 3 files, 500 pixels)".
std::string ColorsTotalRecord::Text(bool) const {
    return std::to_string(colors_) + "\t(" + TotalLine(files_, pixels_) + ")\n";
}

// Only the empty file column and the colours are written. The counts of files and pixels appear in
// JSON and text alone.
std::string ColorsTotalRecord::CsvRows() const {
    return "," + std::to_string(colors_) + "\n";
}

}  // namespace hgm::cli
