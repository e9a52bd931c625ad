#include "report/report_run.h"

#include <exception>

#include "analysis/analyses.h"
#include "cli/batch_command.h"
#include "cli/file_names.h"
#include "cli/memory_budget.h"
#include "cli/output_names.h"
#include "cli/output_set.h"
#include "cli/picture_io.h"
#include "json_writer.h"
#include "records/report_record.h"
#include "report/report_entry.h"
#include "report/report_page.h"
#include "vcl/bitmap.h"

namespace hgm::cli {
namespace {

constexpr const char* kPageName = "index.html";
// The picture, and one 24-bit working copy at a time: the analyses run one after another.
constexpr PeakShape kPeak{1, 1, 0};

std::string AnalysisJson(const TReportEntry& e) {
    tools::TJsonWriter json;
    json.BeginObject();
    AddFileName(json, e.File);
    json.Key("width").Int(e.Width);
    json.Key("height").Int(e.Height);
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        json.Key(kChannelNames[i]).IntArray(e.Histogram.Counts[i]);
    }
    json.Key("palette").String(e.Info.PaletteText).Key("pixels").String(e.Info.PixelText);
    json.Key("bytes").String(e.Info.ByteText).Key("bits").String(e.Info.BitText);
    json.Key("colors").Int(e.Colors).EndObject();
    return json.Text() + "\n";
}

// The charts, the sheet when the picture has a palette (a blank one would read as a palette of
// black), and the analysis as JSON.
std::vector<OutputFile> ImageFiles(const TReportEntry& e) {
    std::vector<OutputFile> files;
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        files.push_back({std::string(kChannelNames[i]) + ".png", e.Histogram.Charts[i]});
    }
    if (e.Info.HasPalette()) files.push_back({"palette.png", e.Info.Sheet});
    const std::string json = AnalysisJson(e);
    files.push_back({"analysis.json", {json.begin(), json.end()}});
    return files;
}

}  // namespace

std::string ReportPagePath(const TReportOptions& options) {
    return JoinPath(options.Folder, kPageName);
}

int RunReport(const std::vector<std::string>& files, const TReportOptions& options) {
    EnsureFolder(options.Folder);
    BatchSettings settings;
    settings.images = files;
    settings.jobs = options.Jobs;
    settings.mode = options.Mode;
    settings.limits = options.Limits;
    settings.memoryBudget = options.MemoryBudget;
    MemoryBudget budget(options.MemoryBudget);
    const std::vector<std::string> folders =
        ImageFolderNames(files, {kPageName}, options.Folder, options.Mode == OutputMode::Quiet);
    std::vector<TReportEntry> entries(files.size());

    const int status = RunRecords(
        settings, "report", ReportRecord::CsvHeader(),
        [&](std::size_t i, const std::string& file) {
            TReportEntry& e = entries[i];
            e.File = file;
            e.Folder = folders[i];
            Outcome outcome;
            outcome.file = file;
            {
                MemoryBudget::Reservation held;  // outlives the bitmap
                vcl::TBitmap bitmap;
                outcome.warnings =
                    LoadImage(file, bitmap, options.Limits, ReserveAtStart(budget, held, kPeak))
                        .Warnings;
                e.Width = bitmap.Width();
                e.Height = bitmap.Height();
                e.Histogram = RunHistogram(bitmap, vcl::TPictureFormat::Png);
                e.Info = RunInfo(bitmap, vcl::TPictureFormat::Png);
                e.Colors = RunColors(bitmap);
            }
            try {
                for (auto& refusal : WriteImageOutputs(options.Folder, e.Folder, ImageFiles(e))) {
                    outcome.errors.push_back(std::move(refusal.message));
                }
            } catch (const std::exception& error) {
                Outcome failure = OutputFailure(file, error);
                failure.warnings = std::move(outcome.warnings);
                return failure;
            }
            outcome.record =
                std::make_unique<ReportRecord>(file, ImageOutputFolder(options.Folder, e.Folder));
            return outcome;
        },
        [&](std::size_t i, Outcome& outcome) {
            TReportEntry& e = entries[i];
            if (!outcome.record) {
                e = TReportEntry{};
                e.File = files[i];
                e.Folder = folders[i];
                e.Error = outcome.message;
            }
        });
    WriteOutputFile(ReportPagePath(options), BuildReportPage(entries));
    return status;
}

}  // namespace hgm::cli
