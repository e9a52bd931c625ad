#include "report/report_run.h"

#include <exception>
#include <utility>

#include "analysis/analyses.h"
#include "cli/batch_command.h"
#include "cli/file_names.h"
#include "cli/memory_budget.h"
#include "cli/output_names.h"
#include "cli/output_set.h"
#include "cli/picture_io.h"
#include "json_writer.h"
#include "records/report_record.h"
#include "report/report_data.h"
#include "report/report_entry.h"
#include "report/report_page.h"
#include "report/thumbnail.h"
#include "vcl/bitmap.h"
#include "vcl/pixel_format.h"

namespace hgm::cli {
namespace {

constexpr const char* kPageName = "index.html";
constexpr const char* kJsonName = "report.json";
constexpr const char* kCsvName = "report.csv";
// The picture, and one 24-bit working copy at a time: the analyses run one after another. The
// top colours of a picture of more than 65536 pixels count in a table of every colour, as the
// colors command reserves for them.
constexpr std::uint64_t kTopTablePixels = 65536;
constexpr std::uint64_t kTopTableBytes = std::uint64_t{64} << 20;
constexpr std::size_t kTopColors = 10;

PictureStart ReserveFor(MemoryBudget& budget, MemoryBudget::Reservation& held) {
    return [&budget, &held](const vcl::TPictureLayout& layout) {
        const std::uint64_t pixels =
            static_cast<std::uint64_t>(layout.Width) * static_cast<std::uint64_t>(layout.Height);
        const PeakShape peak{1, 1, pixels > kTopTablePixels ? kTopTableBytes : 0};
        ReserveAtStart(budget, held, peak)(layout);
    };
}

// Both thumbnails from one pass over the picture's 24-bit rows.
void MakeThumbnails(const vcl::TBitmap& bitmap, TReportEntry& e) {
    if (bitmap.Width() < 1 || bitmap.Height() < 1) return;
    vcl::TBitmap rows;
    rows.Assign(bitmap);
    rows.SetPixelFormat(vcl::pf24bit);
    Thumbnail large(rows.Width(), rows.Height(), kThumbnailSide);
    Thumbnail small(rows.Width(), rows.Height(), kSmallThumbnailSide);
    const vcl::TBitmap& shared = std::as_const(rows);  // reading must not unshare the pixels
    for (int y = 0; y < shared.Height(); ++y) {
        large.AddRow(y, shared.ScanLine(y));
        small.AddRow(y, shared.ScanLine(y));
    }
    vcl::TBitmap picture;
    large.CopyTo(picture);
    e.Thumbnail = EncodePicture(picture, vcl::TPictureFormat::Png);
    small.CopyTo(picture);
    e.SmallThumbnail = EncodePicture(picture, vcl::TPictureFormat::Png);
}

std::string AnalysisJson(const TReportEntry& e) {
    tools::TJsonWriter json;
    json.BeginObject();
    AddFileName(json, e.File);
    json.Key("width").Int(e.Width);
    json.Key("height").Int(e.Height);
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        json.Key(kChannelNames[i]).IntArray(e.Histogram.Counts[i]);
    }
    const TInfoOutcome& texts = e.Info.texts;
    json.Key("palette").String(texts.PaletteText).Key("pixels").String(texts.PixelText);
    json.Key("bytes").String(texts.ByteText).Key("bits").String(texts.BitText);
    json.Key("colors").Int(e.Colors.distinct).EndObject();
    return json.Text() + "\n";
}

// The charts, the sheet when the picture has a palette (a blank one would read as a palette of
// black), and the analysis as JSON.
std::vector<OutputFile> ImageFiles(const TReportEntry& e) {
    std::vector<OutputFile> files;
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        files.push_back({std::string(kChannelNames[i]) + ".png", e.Histogram.Charts[i]});
    }
    if (e.Info.texts.HasPalette()) files.push_back({"palette.png", e.Info.texts.Sheet});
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
    const std::vector<std::string> folders = ImageFolderNames(
        files, {kPageName, kJsonName, kCsvName}, options.Folder, options.Mode == OutputMode::Quiet);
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
                vcl::TPictureReport report =
                    LoadImage(file, bitmap, options.Limits, ReserveFor(budget, held));
                outcome.warnings = std::move(report.Warnings);
                e.Width = bitmap.Width();
                e.Height = bitmap.Height();
                e.Info.file = std::move(report.Facts);
                e.Info.file.IccProfile.clear();  // its presence is all the page shows
                e.Histogram = RunHistogram(bitmap, vcl::TPictureFormat::Png);
                e.Info.texts = RunInfo(bitmap, vcl::TPictureFormat::Png);
                if (e.Info.texts.HasPalette()) e.Info.paletteSize = bitmap.ColorsUsed();
                e.Colors = FindTopColors(bitmap, kTopColors);
                MakeThumbnails(bitmap, e);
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
                e.Reason = outcome.reason;
            }
        });
    WriteOutputFile(JoinPath(options.Folder, kJsonName), ReportJson(entries));
    WriteOutputFile(JoinPath(options.Folder, kCsvName), ReportCsv(entries));
    WriteOutputFile(ReportPagePath(options), BuildReportPage(entries));
    return status;
}

}  // namespace hgm::cli
