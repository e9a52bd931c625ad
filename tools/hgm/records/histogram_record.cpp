/*
 * Presents an image's channel counts and their statistics as JSON, text or CSV. The constructor
 * computes statistics for the four base channels from their 256-level counts; further channels,
 * alpha and deeper samples arrive already counted in the ChannelSelection. The writers fetch a
 * colour channel's statistics mostly through StatsOf, which prefers the deep ones when Deep()
 * holds, and the pixel total through Pixels(). In CSV the selection also decides between one row
 * of statistics and one row a level, and the free header functions must keep the same column order
 * as the row builders.
 */
#include "records/histogram_record.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "analysis/analyses.h"
#include "cli/alpha_option.h"
#include "cli/depth_option.h"
#include "text/csv.h"
#include "text/file_names.h"

namespace hgm::cli {
namespace {

// The column widths repeat those in StatsLine, so a change to one format string needs the same
// change in the other. Neither function adds a newline; Text does.
std::string StatsHeading() {
    char line[160];
    std::snprintf(line, sizeof line,
                  "%-7s %4s %4s %8s %8s %6s %4s %4s %4s %4s %4s %4s %7s %11s %8s", "channel", "min",
                  "max", "mean", "stddev", "median", "p1", "p5", "p25", "p75", "p95", "p99",
                  "entropy", "peak", "at level");
    return line;
}

std::string StatsLine(const char* channel, const ChannelStats& s) {
    char line[160];
    // A channel with nothing counted has no meaningful minimum, mean or percentile, so the row
    // says so instead of printing numbers.
    if (s.pixels == 0) {
        std::snprintf(line, sizeof line, "%-7s no pixels", channel);
    } else {
        // The cast gives peak exactly the type %lld expects, whichever 64-bit type the platform
        // uses for it.
        std::snprintf(line, sizeof line,
                      "%-7s %4d %4d %8.2f %8.2f %6d %4d %4d %4d %4d %4d %4d %7.3f %11lld %8d",
                      channel, s.min, s.max, s.mean, s.stddev, s.median, s.p1, s.p5, s.p25, s.p75,
                      s.p95, s.p99, s.entropy, static_cast<long long>(s.peak), s.peakLevel);
    }
    return line;
}

}  // namespace

// Writes a bare object, so inside another object the caller must have written the key first, as
// WriteJson does.
void WriteStatsJson(tools::JsonWriter& json, const ChannelStats& s) {
    json.BeginObject();
    json.Key("min").Int(s.min).Key("max").Int(s.max);
    json.Key("mean").Number(s.mean).Key("stddev").Number(s.stddev);
    json.Key("median").Int(s.median);
    json.Key("p1").Int(s.p1).Key("p5").Int(s.p5).Key("p25").Int(s.p25);
    json.Key("p75").Int(s.p75).Key("p95").Int(s.p95).Key("p99").Int(s.p99);
    json.Key("entropy").Number(s.entropy);
    json.Key("peak").Int(s.peak).Key("peak_level").Int(s.peakLevel);
    json.EndObject();
}

HistogramRecord::HistogramRecord(std::string file, int width, int height,
                                 const std::array<TChannelCounts, 4>& counts,
                                 std::optional<std::array<std::string, 4>> charts,
                                 ChannelSelection channels)
    : file_(std::move(file)),
      width_(width),
      height_(height),
      counts_(counts),
      charts_(std::move(charts)),
      channels_(std::move(channels)) {
    // These statistics come from the 256-level counts even when a deeper picture's counts are
    // shown; StatsOf makes that choice at output time. The loop reads the members, which are
    // already initialised when the body runs.
    for (std::size_t i = 0; i < counts_.size(); ++i) stats_[i] = ComputeChannelStats(counts_[i]);
}

void HistogramRecord::WriteJson(tools::JsonWriter& json) const {
    json.BeginObject();
    AddFileName(json, file_);
    json.Key("width").Int(width_).Key("height").Int(height_);
    json.Key("pixels").Int(Pixels());
    if (frame_) frame_->WriteJson(json);
    if (channels_.region) channels_.region->WriteJson(json);
    WriteAlphaShareJson(json, channels_.alpha);
    WriteDepthJson(json, channels_.deep);
    // All four base channels are written whatever `shown` holds, since that choice applies to text
    // and CSV.
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        // A deeper picture's counts take the place of the 256 levels under the same key, so a
        // reader must take the array's length from the data and not assume 256.
        if (Deep()) {
            json.Key(kChannelNames[i]).BeginArray();
            for (const std::uint64_t n : channels_.deep->counts[i]) {
                json.Int(static_cast<std::int64_t>(n));
            }
            json.EndArray();
            continue;
        }
        json.Key(kChannelNames[i]).IntArray(counts_[i]);
    }
    if (channels_.alphaCounts) {
        json.Key("alpha").BeginArray();
        for (const std::uint64_t n : *channels_.alphaCounts) json.Int(static_cast<std::int64_t>(n));
        json.EndArray();
    }
    for (const auto& extra : channels_.extra) {
        json.Key(std::string(ColorChannelName(extra.channel))).BeginArray();
        for (const std::uint64_t n : extra.counts) json.Int(static_cast<std::int64_t>(n));
        json.EndArray();
    }
    // Pixels without a hue fall in no hue level, so their number is given apart; without the hue
    // channel the key is absent.
    if (channels_.hue) json.Key("achromatic").Int(static_cast<std::int64_t>(channels_.achromatic));
    json.Key("stats").BeginObject();
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        json.Key(kChannelNames[i]);
        // The cast relies on the first four ColorChannel values being 0 to 3 in the order of
        // kChannelNames. Inside "stats" alpha comes after the further channels, while among the
        // count arrays it comes before them.
        WriteStatsJson(json, StatsOf(static_cast<ColorChannel>(i)));
    }
    for (const auto& extra : channels_.extra) {
        json.Key(std::string(ColorChannelName(extra.channel)));
        WriteStatsJson(json, extra.stats);
    }
    if (channels_.alphaCounts) {
        json.Key("alpha");
        WriteStatsJson(json, channels_.alphaStats);
    }
    json.EndObject();
    if (charts_) {
        json.Key("charts").BeginObject();
        for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
            // An empty path: the chart was left out, since it would replace an input.
            json.Key(kChannelNames[i]);
            if ((*charts_)[i].empty()) {
                json.Null();
            } else {
                json.String((*charts_)[i]);
            }
        }
        // The further charts join the same object and keep their key with null when left out. They
        // are written only if charts_ is set, even when extraCharts has entries.
        for (const auto& [name, path] : channels_.extraCharts) {
            json.Key(name);
            if (path.empty()) {
                json.Null();
            } else {
                json.String(path);
            }
        }
        json.EndObject();
    }
    json.EndObject();
}

std::string HistogramRecord::Text(bool) const {
    // This line gives the picture's full size, width times height, even when a region or skipped
    // pixels made the counted number smaller.
    std::string text = TextName(file_) + ": " + std::to_string(width_) + "x" +
                       std::to_string(height_) + ", " +
                       std::to_string(std::int64_t{width_} * height_) + " pixels\n";
    if (frame_) text += frame_->Text() + "\n";
    if (channels_.region) text += channels_.region->Text() + "\n";
    // The counted number is handed to the alpha line only in Skip mode; in the other modes it gets
    // no number.
    text +=
        AlphaShareLine(channels_.alpha, channels_.alphaMode == AlphaMode::Skip
                                            ? std::optional(static_cast<std::uint64_t>(Pixels()))
                                            : std::nullopt);
    text += DepthLine(channels_.deep);
    text += StatsHeading() + "\n";
    // Rows follow the order asked for, and base and further channels mix freely because StatsOf
    // resolves both.
    for (const ColorChannel channel : channels_.shown) {
        const std::string name(ColorChannelName(channel));
        text += StatsLine(name.c_str(), StatsOf(channel)) + "\n";
    }
    if (channels_.alphaCounts) text += StatsLine("alpha", channels_.alphaStats) + "\n";
    if (channels_.hue) {
        text += "achromatic " + std::to_string(channels_.achromatic) + " pixels (no hue)\n";
    }
    if (charts_) {
        text += "charts:";
        for (const auto& chart : *charts_) {
            if (!chart.empty()) text += " " + TextName(chart);
        }
        for (const auto& extra : channels_.extraCharts) {
            if (!extra.second.empty()) text += " " + TextName(extra.second);
        }
        text += "\n";
    }
    return text;
}

// Names the file, level and channel columns. The alpha and levels fields that CsvRows can append
// are not part of this string, nor are they in the fixed header.
std::string HistogramRecord::CsvHeader(const std::vector<ColorChannel>& shown) {
    std::string header = "file,level";
    for (const ColorChannel channel : shown) header += "," + std::string(ColorChannelName(channel));
    return header;
}

std::int64_t HistogramRecord::Pixels() const noexcept {
    // The width is widened before multiplying: 50000 x 50000 is 2,500,000,000, which would
    // overflow a 32-bit int. An explicit count in the selection takes precedence over the product.
    return channels_.pixels ? static_cast<std::int64_t>(*channels_.pixels)
                            : std::int64_t{width_} * height_;
}

// The reference points into this record, or to a static default when the channel was not counted,
// so it must not outlive the record. Base channels are found by index, the others by a search
// through `extra`.
const ChannelStats& HistogramRecord::StatsOf(ColorChannel channel) const {
    if (static_cast<std::size_t>(channel) < stats_.size()) {
        if (Deep()) return channels_.deep->stats[static_cast<std::size_t>(channel)];
        return stats_[static_cast<std::size_t>(channel)];
    }
    for (const auto& extra : channels_.extra) {
        if (extra.channel == channel) return extra.stats;
    }
    static const ChannelStats none;
    return none;
}

// Fourteen columns a channel after the four leading ones, so two channels make 32. The names must
// stay in the order in which StatsCsvFields writes the values.
std::string StatsCsvHeader(const std::vector<ColorChannel>& shown) {
    std::string header = "file,width,height,pixels";
    for (const ColorChannel channel : shown) {
        const std::string name(ColorChannelName(channel));
        for (const char* field : {"min", "max", "mean", "stddev", "median", "p1", "p5", "p25",
                                  "p75", "p95", "p99", "entropy", "peak", "peak_level"}) {
            header += "," + name + "_" + field;
        }
    }
    return header;
}

std::string StatsCsvFields(int width, int height, std::int64_t pixels,
                           const std::vector<ChannelStats>& stats) {
    const auto number = [](double value) {
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, value).ptr;
        return std::string(text, end);
    };
    // A width or height of zero or less leaves its field empty but keeps the comma: sizes 0 and 0
    // with 500 pixels give ",,500", and the later columns stay in place.
    std::string row = (width > 0 ? std::to_string(width) : "") + "," +
                      (height > 0 ? std::to_string(height) : "") + "," + std::to_string(pixels);
    for (const ChannelStats& s : stats) {
        for (const int level : {s.min, s.max}) row += "," + std::to_string(level);
        row += "," + number(s.mean) + "," + number(s.stddev);
        for (const int level : {s.median, s.p1, s.p5, s.p25, s.p75, s.p95, s.p99}) {
            row += "," + std::to_string(level);
        }
        row += "," + number(s.entropy) + "," + std::to_string(s.peak) + "," +
               std::to_string(s.peakLevel);
    }
    return row;
}

std::string HistogramRecord::CsvRows() const {
    const std::string file = CsvFileFields(file_, frame_);
    // This field depends on `deep` being set, not on Deep(), so a picture of 8 bits or fewer still
    // gets it and its rows have as many columns as those of a deeper one.
    const std::string levelsField =
        channels_.deep ? "," + std::to_string(channels_.deep->levels) : std::string();
    if (channels_.statsRow) {
        std::vector<ChannelStats> stats;
        for (const ColorChannel channel : channels_.shown) stats.push_back(StatsOf(channel));
        return file + "," + StatsCsvFields(width_, height_, Pixels(), stats) + levelsField + "\n";
    }
    std::string rows;
    // There are as many rows as the longest range needs: 256 by default, kHueLevels when hue is
    // shown, more if a deep picture has more levels. With 1024 deep levels and no hue, that is
    // 1024 rows.
    const std::size_t levels = std::max<std::size_t>(channels_.hue ? kHueLevels : 256,
                                                     Deep() ? channels_.deep->levels : 0);
    for (std::size_t level = 0; level < levels; ++level) {
        rows += file + "," + std::to_string(level);
        for (const ColorChannel channel : channels_.shown) {
            // The comma goes in before any range check, so a channel with fewer levels than there
            // are rows leaves an empty field past its end. Empty means no such level, while 0
            // means a level no pixel had.
            rows += ",";
            if (static_cast<std::size_t>(channel) < counts_.size()) {
                if (Deep()) {
                    const auto& deep = channels_.deep->counts[static_cast<std::size_t>(channel)];
                    if (level < deep.size()) rows += std::to_string(deep[level]);
                } else if (level < 256)
                    rows += std::to_string(counts_[static_cast<std::size_t>(channel)][level]);
                continue;
            }
            // The further channels keep their own counts whatever the depth, so each is held to
            // its own length.
            for (const auto& extra : channels_.extra) {
                if (extra.channel == channel && level < extra.counts.size()) {
                    rows += std::to_string(extra.counts[level]);
                }
            }
        }
        if (channels_.alphaCounts) {
            rows += ",";
            // Alpha has 256 levels; the check stops the longer hue or deep ranges from reading
            // past them.
            if (level < 256) rows += std::to_string((*channels_.alphaCounts)[level]);
        }
        rows += levelsField + "\n";
    }
    return rows;
}

}  // namespace hgm::cli
