#include "report/report_run.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "analysis/analyses.h"
#include "cli/batch_command.h"
#include "cli/input_file.h"
#include "cli/input_registry.h"
#include "cli/memory_budget.h"
#include "cli/output_file.h"
#include "cli/output_names.h"
#include "cli/output_set.h"
#include "cli/picture_io.h"
#include "hgm/picture_analysis.h"
#include "hgm/picture_info.h"
#include "hgm/top_colors.h"
#include "json_writer.h"
#include "records/report_record.h"
#include "report/report_data.h"
#include "report/report_entry.h"
#include "report/report_manifest.h"
#include "report/report_page.h"
#include "report/thumbnail.h"
#include "text/file_names.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/icc_profile.h"
#include "vcl/picture_sink.h"

namespace hgm::cli {
namespace {

constexpr const char* kPageName = "index.html";
constexpr const char* kJsonName = "report.json";
constexpr const char* kCsvName = "report.csv";
// The picture is analysed in bands (counts, distinct count and top colours), its thumbnails
// reduced from the same bands and its texts made from its description; nothing holds it whole.
// The top colours of a picture of more than 65536 pixels count in a table of every colour.
constexpr std::uint64_t kTopTablePixels = 65536;
constexpr std::size_t kTopColors = 10;

// What one decode pass gives besides the analysis: the description and both thumbnails.
struct Reductions {
    vcl::TBitmap description;
    std::optional<Thumbnail> thumbnail;
};

PictureStart ReserveAndPrepare(MemoryBudget& budget, MemoryBudget::Reservation& held,
                               Reductions& made) {
    return [&budget, &held, &made](const vcl::TPictureLayout& layout) {
        RefuseWhatGetHistoGramRefuses(layout);
        const std::uint64_t pixels =
            static_cast<std::uint64_t>(layout.Width) * static_cast<std::uint64_t>(layout.Height);
        ReserveStreamingAtStart(budget, held,
                                pixels > kTopTablePixels ? kTopColourTableBytes : 0)(layout);
        hgm::DescribePicture(layout, made.description);
        if (layout.Width < 1 || layout.Height < 1) return;
        made.thumbnail.emplace(layout.Width, layout.Height, kThumbnailSide);
    };
}

void ReduceBand(Reductions& made, const hgm::BgrBand& band) {
    if (!made.thumbnail) return;
    for (std::size_t i = 0; i < band.rows.size(); ++i) {
        made.thumbnail->AddRow(band.ys[i], band.rows[i]);
    }
}

void EncodeThumbnails(const Reductions& made, ReportEntry& e) {
    if (!made.thumbnail) return;
    vcl::TBitmap picture;
    made.thumbnail->CopyTo(picture);
    e.thumbnail = EncodePicture(picture, vcl::TPictureFormat::Png);
}

std::string AnalysisJson(const ReportEntry& e) {
    tools::JsonWriter json;
    json.BeginObject();
    AddFileName(json, e.file);
    json.Key("width").Int(e.width);
    json.Key("height").Int(e.height);
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        json.Key(kChannelNames[i]).IntArray(e.histogram.counts[i]);
    }
    const InfoOutcome& texts = e.info.texts;
    json.Key("palette").String(texts.paletteText).Key("pixels").String(texts.pixelText);
    json.Key("bytes").String(texts.byteText).Key("bits").String(texts.bitText);
    json.Key("colors").Int(e.colors.distinct).EndObject();
    return json.Text() + "\n";
}

// The charts, the sheet when the picture has a palette (a blank one would read as a palette of
// black), and the analysis as JSON.
// The page and its data are written together or not at all: when one of them would replace an
// input of the run, the run is refused before anything is read.
void RefuseReportOverItsInputs(const std::vector<std::string>& files,
                               const std::vector<std::string>& outputs) {
    InputRegistry inputs;
    for (const auto& file : files) {
        if (file == kStandardInputName) {
            inputs.Add(0);
        } else {
            inputs.Add(file);
        }
    }
    for (const auto& output : outputs) {
        if (inputs.IsInput(output)) throw vcl::EFCreateError(InputNotReplacedReason(), output);
    }
}

std::vector<OutputFile> ImageFiles(const ReportEntry& e) {
    std::vector<OutputFile> files;
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        files.push_back({std::string(kChannelNames[i]) + ".png", e.histogram.charts[i]});
    }
    if (e.info.texts.HasPalette()) files.push_back({"palette.png", e.info.texts.sheet});
    if (!e.thumbnail.empty()) files.push_back({kThumbnailName, e.thumbnail});
    const std::string json = AnalysisJson(e);
    files.push_back({"analysis.json", {json.begin(), json.end()}});
    return files;
}

}  // namespace

std::string ReportPagePath(const ReportOptions& options) {
    return JoinPath(options.folder, kPageName);
}

int RunReport(const std::vector<std::string>& files, const ReportOptions& options) {
    const std::vector<std::string> pageAndData = {JoinPath(options.folder, kJsonName),
                                                  JoinPath(options.folder, kCsvName),
                                                  ReportPagePath(options)};
    RefuseReportOverItsInputs(files, pageAndData);
    EnsureFolder(options.folder);
    BatchSettings settings;
    settings.images = files;
    settings.jobs = options.jobs;
    settings.mode = options.mode;
    static_cast<ReadSettings&>(settings) = options;
    MemoryBudget budget(options.memoryBudget);
    const std::vector<std::string> folders = ImageFolderNames(
        files, {kPageName, kJsonName, kCsvName, kReportDataFolder, kReportManifestName},
        options.folder, options.mode == OutputMode::Quiet);
    std::vector<ReportEntry> entries(files.size());
    std::vector<std::vector<std::string>> written(files.size());
    const std::vector<std::string> earlier = ReadReportManifest(options.folder);
    AnalysisOptions perFile;
    perFile.counts = true;
    perFile.topColors = kTopColors;
    // Several files at once keep the cores busy already.
    perFile.secondThread = std::min<std::size_t>(options.jobs, files.size()) <= 1;

    const int status = RunRecords(
        settings, "report", ReportRecord::CsvHeader(),
        [&](std::size_t i, const std::string& file) {
            ReportEntry& e = entries[i];
            e.file = file;
            e.folder = folders[i];
            Outcome outcome;
            outcome.file = file;
            {
                MemoryBudget::Reservation held;  // outlives the analysis
                Reductions made;
                AnalysisOptions analysis = perFile;
                analysis.onBand = [&made](const hgm::BgrBand& band) { ReduceBand(made, band); };
                PictureAnalysis result =
                    AnalyzeImage(file, analysis, settings, ReserveAndPrepare(budget, held, made));
                outcome.warnings = std::move(result.warnings);
                e.width = result.width;
                e.height = result.height;
                e.info.file = std::move(result.facts);
                // The profile is described, as info describes it; its bytes are not kept.
                e.info.icc = vcl::IccProfileDescription(e.info.file.IccProfile);
                e.info.file.IccProfile.clear();
                e.histogram =
                    HistogramFromCounts(NarrowCounts(result.counts), vcl::TPictureFormat::Png);
                e.info.texts = RunInfo(made.description, vcl::TPictureFormat::Png);
                if (e.info.texts.HasPalette()) e.info.paletteSize = made.description.ColorsUsed();
                e.colors =
                    TopColors{result.pixels, result.distinct.value_or(0), std::move(result.top)};
                EncodeThumbnails(made, e);
            }
            const std::vector<OutputFile> imageFiles = ImageFiles(e);
            std::vector<bool> refused(imageFiles.size(), false);
            if (!WriteOutcomeFiles(outcome, options.folder, e.folder, imageFiles,
                                   [&refused](std::size_t k) { refused[k] = true; })) {
                return outcome;
            }
            for (std::size_t k = 0; k < imageFiles.size(); ++k) {
                if (!refused[k]) written[i].push_back(e.folder + "/" + imageFiles[k].name);
            }
            // The page links the pictures written; a batch of many keeps none of their bytes.
            for (auto& chart : e.histogram.charts) std::vector<std::uint8_t>().swap(chart);
            std::vector<std::uint8_t>().swap(e.info.texts.sheet);
            std::vector<std::uint8_t>().swap(e.thumbnail);
            outcome.record =
                std::make_unique<ReportRecord>(file, ImageOutputFolder(options.folder, e.folder));
            return outcome;
        },
        [&](std::size_t i, Outcome& outcome) {
            ReportEntry& e = entries[i];
            if (!outcome.record) {
                e = ReportEntry{};
                e.file = files[i];
                e.folder = folders[i];
                e.error = outcome.message;
                e.reason = outcome.reason;
            }
        });
    for (const auto& path : pageAndData) {
        if (RunInputs().IsInput(path)) throw vcl::EFCreateError(InputNotReplacedReason(), path);
    }
    std::vector<std::string> made;
    for (auto& image : written) made.insert(made.end(), image.begin(), image.end());
    const std::vector<ReportDataFile> sections = BuildReportSections(entries);
    if (!sections.empty()) EnsureFolder(JoinPath(options.folder, kReportDataFolder));
    for (const ReportDataFile& file : sections) {
        const std::string path = std::string(kReportDataFolder) + "/" + file.name;
        WriteOutputFile(JoinPath(options.folder, path), file.text);
        made.push_back(path);
    }
    WriteOutputFile(pageAndData[0], ReportJson(entries));
    WriteOutputFile(pageAndData[1], ReportCsv(entries));
    WriteOutputFile(pageAndData[2], BuildReportPage(entries));
    made.insert(made.end(), {kJsonName, kCsvName, kPageName});
    WriteReportManifest(options.folder, made);
    RemoveEarlierReportFiles(options.folder, earlier, made);
    return status;
}

}  // namespace hgm::cli
