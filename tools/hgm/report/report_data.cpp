/*
 * Turns the finished entries of a report into its two data files, returned as strings for the
 * caller to write. The JSON side builds an info, a histogram and a colors record from each entry
 * and lets them write themselves into one shared writer, so their fields are decided in those
 * records. The CSV side assembles one row per entry by hand and must keep step with the header
 * constant. An entry that failed still gets its place in both, with its reason instead of results.
 */
#include "report/report_data.h"

#include <cstdio>

#include "cli/depth_option.h"
#include "cli/frames_option.h"
#include "cli/output_file.h"
#include "hgm/channel_stats.h"
#include "json_writer.h"
#include "records/colors_record.h"
#include "records/histogram_record.h"
#include "records/info_record.h"
#include "report/report_page.h"
#include "text/csv.h"
#include "text/file_names.h"
#include "vcl/picture_sink.h"

namespace hgm::cli {

// Entries keep their order, and no entries give an empty array. Calls on the writer must stay
// paired, as each record adds its value right after the key written for it.
std::string ReportJson(std::span<const ReportEntry> entries) {
    tools::JsonWriter json;
    json.BeginArray();
    for (const ReportEntry& e : entries) {
        json.BeginObject();
        AddFileName(json, e.file);
        if (!e.Ok()) {
            // The object is closed here because the loop goes on to the next entry, past the
            // EndObject at its end. The other fields of a failed entry are unset and must not be
            // read.
            json.Key("error").String(e.reason).EndObject();
            continue;
        }
        if (e.frame) e.frame->WriteJson(json);
        // The prefix keeps the frames of one file apart in their common folder: with the prefix
        // p2- the name palette.png becomes p2-palette.png there.
        const auto path = [&e](const std::string& name) {
            return JoinPath(e.folder, e.prefix + name);
        };
        // Works on a copy, since the entries are const. The sheet held in the copied texts is
        // dropped, and the path of the sheet's file is named in its place when there is a palette.
        InfoFacts facts = e.info;
        facts.texts.sheet.clear();
        if (facts.texts.HasPalette()) facts.sheet = path("palette.png");
        json.Key("info");
        InfoRecord info(e.file, std::move(facts));
        info.SetFrame(e.frame);
        info.WriteJson(json);
        std::array<std::string, 4> charts;
        for (std::size_t i = 0; i < charts.size(); ++i) {
            charts[i] = path(std::string(kChannelNames[i]) + ".png");
        }
        // The alpha modes' fields as histogram gives them; none without --alpha.
        ChannelSelection channels;
        // Without an alpha mode these fields keep their defaults. The alpha chart is listed only
        // when alpha was counted as a channel, so that no path is given for a chart that was not
        // made.
        if (e.alphaMode != AlphaMode::Ignore) {
            channels.pixels = e.pixels;
            channels.alpha = e.info.alpha;
            channels.alphaMode = e.alphaMode;
            channels.alphaCounts = e.alphaCounts;
            channels.alphaStats = e.alphaStats;
            if (e.alphaCounts) channels.extraCharts.emplace_back("alpha", path(kAlphaChartName));
        }
        // Set outside the condition above, because the depth counted does not depend on the alpha
        // mode.
        channels.deep = e.deep;
        json.Key("histogram");
        HistogramRecord histogram(e.file, e.width, e.height, e.histogram.counts, charts,
                                  std::move(channels));
        histogram.SetFrame(e.frame);
        histogram.WriteJson(json);
        json.Key("colors");
        ColorsRecord colors(e.file, e.colors);
        // The pixel count is passed on only when transparent pixels were skipped, the one mode in
        // which it leaves some of the picture's pixels out.
        colors.SetAlpha(e.info.alpha,
                        e.alphaMode == AlphaMode::Skip ? std::optional(e.pixels) : std::nullopt);
        if (e.rgbaColors) colors.SetRgba();
        colors.SetFrame(e.frame);
        colors.WriteJson(json);
        json.EndObject();
    }
    json.EndArray();
    return json.Text() + "\n";
}

std::string ReportCsv(std::span<const ReportEntry> entries, const FramesChoice& frames, int depth) {
    // The levels column goes last, after file_name_bytes, and the common end of each row below is
    // built in that same order.
    std::string csv =
        CsvHeaderFor(kReportCsvHeader, frames) + (depth == 16 ? ",levels" : "") + "\n";
    for (const ReportEntry& e : entries) {
        // As in report.json: the name as text, its exact bytes beside it when it is not text.
        csv += CsvField(ReadableName(e.file));
        // With --frames all a column of the frame, empty for a file that could not be read.
        if (frames.all) csv += "," + (e.frame ? std::to_string(e.frame->frame + 1) : std::string());
        // With --depth 16 the levels counted last, empty for a file that could not be read.
        const std::string bytes =
            "," + NameBytes(e.file) +
            (depth == 16 ? "," + (e.Ok() ? std::to_string(LevelsOf(e.deep)) : std::string())
                         : std::string()) +
            "\n";
        if (!e.Ok()) {
            // Eight commas after the name leave the seven columns from format to palette_entries
            // empty and put the reason in the ninth column, error. The end of the row follows as
            // for a good file, so both kinds have equally many columns.
            csv += ",,,,,,,," + CsvField(e.reason) + bytes;
            continue;
        }
        // Channel 3 is brightness. For a picture of more than 8 bits these are the statistics of
        // the stored samples, so the mean can exceed 255.
        const ChannelStats bright = e.StatsOf(3);
        char mean[32];
        std::snprintf(mean, sizeof mean, "%.2f", bright.mean);
        // With no pixels counted the mean cell stays empty, as a 0.00 would read as a black
        // picture. Likewise a file without a palette has an empty cell, not a zero. The comma
        // after it, followed at once by the one that opens the row's end, makes the empty error
        // column.
        csv += "," + std::string(vcl::PictureFormatName(e.info.file.Format)) + "," +
               std::to_string(e.width) + "," + std::to_string(e.height) + "," +
               std::to_string(e.info.file.FileBytes) + "," + std::to_string(e.colors.distinct) +
               "," + (bright.pixels == 0 ? std::string() : std::string(mean)) + "," +
               (e.info.paletteSize ? std::to_string(*e.info.paletteSize) : std::string()) + "," +
               bytes;
    }
    return csv;
}

}  // namespace hgm::cli
