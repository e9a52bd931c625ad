#include "report/report_data.h"

#include <cstdio>

#include "cli/output_file.h"
#include "hgm/channel_stats.h"
#include "json_writer.h"
#include "records/colors_record.h"
#include "records/histogram_record.h"
#include "records/info_record.h"
#include "text/csv.h"
#include "text/file_names.h"
#include "vcl/picture_sink.h"

namespace hgm::cli {

std::string ReportJson(std::span<const ReportEntry> entries) {
    tools::JsonWriter json;
    json.BeginArray();
    for (const ReportEntry& e : entries) {
        json.BeginObject();
        AddFileName(json, e.file);
        if (!e.Ok()) {
            json.Key("error").String(e.reason).EndObject();
            continue;
        }
        const std::string& imageFolder = e.folder;
        InfoFacts facts = e.info;
        facts.texts.sheet.clear();
        if (facts.texts.HasPalette()) facts.sheet = JoinPath(imageFolder, "palette.png");
        json.Key("info");
        InfoRecord(e.file, std::move(facts)).WriteJson(json);
        std::array<std::string, 4> charts;
        for (std::size_t i = 0; i < charts.size(); ++i) {
            charts[i] = JoinPath(imageFolder, std::string(kChannelNames[i]) + ".png");
        }
        json.Key("histogram");
        HistogramRecord(e.file, e.width, e.height, e.histogram.counts, charts).WriteJson(json);
        json.Key("colors");
        ColorsRecord(e.file, e.colors).WriteJson(json);
        json.EndObject();
    }
    json.EndArray();
    return json.Text() + "\n";
}

std::string ReportCsv(std::span<const ReportEntry> entries) {
    std::string csv = std::string(kReportCsvHeader) + "\n";
    for (const ReportEntry& e : entries) {
        // As in report.json: the name as text, its exact bytes beside it when it is not text.
        csv += CsvField(ReadableName(e.file));
        const std::string bytes = "," + NameBytes(e.file) + "\n";
        if (!e.Ok()) {
            csv += ",,,,,,,," + CsvField(e.reason) + bytes;
            continue;
        }
        const ChannelStats bright = ComputeChannelStats(e.histogram.counts[3]);
        char mean[32];
        std::snprintf(mean, sizeof mean, "%.2f", bright.mean);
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
