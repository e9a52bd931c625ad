/*
 * Runs a whole report: checks the outputs against the inputs, analyses the files as a batch,
 * writes each picture's own files as soon as it is analysed, and then writes the data, the page
 * and the manifest. While a file is decoded, callbacks collect one Reductions per frame, which is
 * joined by position with the analysis results to make the report entries. Jobs share the memory
 * budget, and each puts its results in the slot of its own file number, so the final order is that
 * of the command line. Files of an earlier report are removed last, after everything new is
 * written.
 */
#include "report/report_run.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "analysis/analyses.h"
#include "cli/batch_command.h"
#include "cli/depth_option.h"
#include "cli/frames_option.h"
#include "cli/input_file.h"
#include "cli/input_registry.h"
#include "cli/memory_budget.h"
#include "cli/output_file.h"
#include "cli/output_names.h"
#include "cli/output_set.h"
#include "cli/picture_io.h"
#include "hgm/alpha_share.h"
#include "hgm/channel_chart.h"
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
#include "vcl/bgr_rows.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/icc_profile.h"
#include "vcl/picture_file.h"
#include "vcl/picture_sink.h"
#include "vcl/stream.h"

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

// What one frame's decode pass gives besides the analysis: the description's texts and the
// thumbnail, reduced as the bands pass and encoded once the frame is done, so that a file of
// many frames holds a small PNG of each.
struct Reductions {
    // Filled from the layout when the frame begins, before any of its pixels arrive.
    InfoOutcome texts;
    // Empty when the frame has no palette, which the table's data shows as -1.
    std::optional<std::uint32_t> paletteSize;
    // Present just while rows are being added; Finish empties it, and a frame without width or
    // height has none from the start.
    std::optional<Thumbnail> thumbnail;
    std::vector<std::uint8_t> thumbnailPng;

    // Can be called again without harm: with the thumbnail gone it returns at once and keeps the
    // PNG. If a new thumbnail has been put in since, as the alpha pass does, the next call
    // replaces the PNG with it.
    void Finish() {
        if (!thumbnail) return;
        vcl::TBitmap picture;
        thumbnail->CopyTo(picture);
        thumbnailPng = EncodePicture(picture, vcl::TPictureFormat::Png);
        thumbnail.reset();
    }
};

// Each frame's reductions begin as its header is read; its bands go to the last begun.
PictureStart ReserveAndPrepare(MemoryBudget& budget, MemoryBudget::Reservation& held,
                               std::vector<Reductions>& made) {
    // The callback holds references, so the budget, the reservation and the list must all outlive
    // the decoding it is passed to.
    return [&budget, &held, &made](const vcl::TPictureLayout& layout) {
        // Refusing comes first, so a picture that will not be analysed neither reserves memory nor
        // leaves a Reductions behind.
        RefuseWhatGetHistoGramRefuses(layout);
        const std::uint64_t pixels =
            static_cast<std::uint64_t>(layout.Width) * static_cast<std::uint64_t>(layout.Height);
        held = {};  // the frame before is counted
        // The colour table is reserved for above 65536 pixels: a picture of 256 by 256 asks for
        // nothing extra, one of 256 by 257 does.
        ReserveStreamingAtStart(budget, held,
                                pixels > kTopTablePixels ? kTopColourTableBytes : 0)(layout);
        // The start of a frame is the sign that the one before is complete. The last frame has no
        // successor, so it is finished elsewhere.
        if (!made.empty()) made.back().Finish();
        // Adding an element may move the others, so references into the list must not be kept from
        // one frame to the next. The element is added even for an empty picture, which keeps the
        // positions in step with the analysis results.
        Reductions& frame = made.emplace_back();
        vcl::TBitmap description;
        hgm::DescribePicture(layout, description);
        frame.texts = RunInfo(description, vcl::TPictureFormat::Png);
        if (frame.texts.HasPalette()) frame.paletteSize = description.ColorsUsed();
        if (layout.Width < 1 || layout.Height < 1) return;
        frame.thumbnail.emplace(layout.Width, layout.Height, kThumbnailSide);
    };
}

// Uses the row numbers the band brings, so the rows need not come from top to bottom. Bands of a
// frame without a thumbnail are ignored.
void ReduceBand(std::vector<Reductions>& made, const hgm::BgrBand& band) {
    if (made.empty() || !made.back().thumbnail) return;
    for (std::size_t i = 0; i < band.rows.size(); ++i) {
        made.back().thumbnail->AddRow(band.ys[i], band.rows[i]);
    }
}

// A frame's thumbnail made afresh from the decoder's own rows, with their alpha.
class AlphaThumbnailSink final : public vcl::TPictureSink {
  public:
    // Keeps references to both arguments, so they must live as long as the sink; the finished
    // thumbnail is left in the caller's optional.
    AlphaThumbnailSink(std::optional<Thumbnail>& thumbnail, const PictureStart& reserve)
        : thumbnail_(thumbnail), reserve_(reserve) {}

    void Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) override {
        // Memory is reserved before the row buffers below are allocated.
        reserve_(layout);
        tally_.Begin(facts, layout);
        thumbnail_.reset();
        if (layout.Width < 1 || layout.Height < 1) return;
        thumbnail_.emplace(layout.Width, layout.Height, kThumbnailSide);
        convert_ = std::make_unique<vcl::TBgrRows>(layout);
        // Three bytes a pixel for a converted row and one for its alpha, sized once and used again
        // for every row.
        bgr_.resize(static_cast<std::size_t>(layout.Width) * 3);
        alpha_.resize(static_cast<std::size_t>(layout.Width));
    }
    void Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) override {
        // No thumbnail means Begin returned early for an empty picture, and then convert_ is null
        // too.
        if (!thumbnail_) return;
        for (int i = 0; i < count; ++i) {
            // The stride is signed, so rows stored from the bottom up are reached by stepping
            // backwards.
            const std::uint8_t* row = first + stride * i;
            const std::uint8_t* bgr = row;
            // Rows already in BGR are passed on as they are, which saves a copy.
            if (!convert_->IsBgr()) {
                convert_->Convert(row, bgr_.data());
                bgr = bgr_.data();
            }
            for (std::size_t x = 0; x < alpha_.size(); ++x) {
                // Alpha is read from the decoder's row, not from the converted one, which has
                // three bytes a pixel and no room for it.
                alpha_[x] = tally_.At(row, static_cast<int>(x));
            }
            thumbnail_->AddRow(y + i, bgr, alpha_.data());
        }
    }

  private:
    std::optional<Thumbnail>& thumbnail_;
    const PictureStart& reserve_;
    hgm::AlphaTally tally_;
    std::unique_ptr<vcl::TBgrRows> convert_;
    std::vector<std::uint8_t> bgr_, alpha_;
};

// The frames some of whose pixels are not opaque get their thumbnails again, over a
// checkerboard: the bands the analysis passes on carry no alpha.
FurtherPass RedrawTransparentThumbnails(MemoryBudget& budget, MemoryBudget::Reservation& held,
                                        const vcl::TImageLimits& limits,
                                        std::vector<Reductions>& made) {
    // The limits are copied, as they are changed for each frame, while the rest is held by
    // reference and must outlive the call.
    return [&budget, &held, limits, &made](vcl::TStream& stream,
                                           std::span<const PictureAnalysis> analysed) {
        // The stream may not begin at 0, so the place where it stands on entry is kept and each
        // redraw starts from there.
        const std::int64_t start = stream.Position();
        // The last frame was not closed by a following header, so it is closed here, before any
        // redraw reserves memory.
        if (!made.empty()) made.back().Finish();
        // This pass counts no colours, so it asks for no colour table; the reservation of the pass
        // before is given up first.
        const PictureStart reserve = [&budget, &held](const vcl::TPictureLayout& layout) {
            held = {};
            ReserveStreamingAtStart(budget, held, 0)(layout);
        };
        for (std::size_t f = 0; f < analysed.size() && f < made.size(); ++f) {
            const auto& alpha = analysed[f].alpha;
            // An opaque frame, or one without an alpha tally, keeps the thumbnail made from the
            // analysis bands and costs no second decode.
            if (!alpha || alpha->Opaque()) continue;
            vcl::TImageLimits frame = limits;
            // Limits the decode to this one frame, whose number comes from the facts and not from
            // the loop's index.
            frame.Frame = analysed[f].facts.Frame;
            stream.SetPosition(start);
            AlphaThumbnailSink sink(made[f].thumbnail, reserve);
            vcl::DecodePicture(stream, sink, frame);
            made[f].Finish();
        }
    };
}

// The alpha values' chart, drawn as the brightness chart is, over its grey strip.
std::vector<std::uint8_t> AlphaChart(const LevelCounts& counts) {
    // The chart takes 32-bit counts, so larger ones are capped: 3000000000 is drawn as 2147483647,
    // where a plain cast would not keep the value.
    TChannelCounts narrow{};
    for (std::size_t level = 0; level < narrow.size(); ++level) {
        narrow[level] = static_cast<std::int32_t>(
            std::min<std::uint64_t>(counts[level], std::numeric_limits<std::int32_t>::max()));
    }
    vcl::TBitmap chart;
    DrawChannelChart(narrow, ChartChannel::Bright, BarScale::Linear, chart);
    return EncodePicture(chart, vcl::TPictureFormat::Png);
}

std::string AnalysisJson(const ReportEntry& e) {
    tools::JsonWriter json;
    json.BeginObject();
    AddFileName(json, e.file);
    if (e.frame) e.frame->WriteJson(json);
    json.Key("width").Int(e.width);
    json.Key("height").Int(e.height);
    WriteDepthJson(json, e.deep);
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        // A deep picture's own counts take the place of the 256 under the same key, so a reader
        // must go by the array's length.
        if (e.Deep()) {
            json.Key(kChannelNames[i]).BeginArray();
            for (const std::uint64_t n : e.deep->counts[i]) json.Int(static_cast<std::int64_t>(n));
            json.EndArray();
            continue;
        }
        json.Key(kChannelNames[i]).IntArray(e.histogram.counts[i]);
    }
    if (e.alphaCounts) {
        json.Key("alpha").BeginArray();
        for (const std::uint64_t n : *e.alphaCounts) json.Int(static_cast<std::int64_t>(n));
        json.EndArray();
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
    // Throws at the first clash. RunReport calls this before it makes the folder, so a refused run
    // leaves nothing behind.
    InputRegistry inputs;
    for (const auto& file : files) {
        if (file == kStandardInputName) {
            // Standard input has no path to compare, so it is registered by its descriptor, 0.
            inputs.Add(0);
        } else {
            inputs.Add(file);
        }
    }
    for (const auto& output : outputs) {
        if (inputs.IsInput(output)) throw vcl::EFCreateError(InputNotReplacedReason(), output);
    }
}

// The prefix keeps the frames of one file apart in their common folder, as in
// "frame2-palette.png". It must be called while the entry still holds its picture bytes, since
// RunReport drops them after writing.
std::vector<OutputFile> ImageFiles(const ReportEntry& e) {
    std::vector<OutputFile> files;
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        files.push_back({e.prefix + kChannelNames[i] + ".png", e.histogram.charts[i]});
    }
    if (e.alphaCounts) files.push_back({e.prefix + kAlphaChartName, e.alphaChart});
    if (e.info.texts.HasPalette()) files.push_back({e.prefix + "palette.png", e.info.texts.sheet});
    if (!e.thumbnail.empty()) files.push_back({e.prefix + kThumbnailName, e.thumbnail});
    const std::string json = AnalysisJson(e);
    files.push_back({e.prefix + "analysis.json", {json.begin(), json.end()}});
    return files;
}

}  // namespace

std::string ReportPagePath(const ReportOptions& options) {
    return JoinPath(options.folder, kPageName);
}

int RunReport(const std::vector<std::string>& files, const ReportOptions& options) {
    // The order matters: the writes at the end pick these paths by index, 0 for the JSON, 1 for
    // the CSV and 2 for the page.
    const std::vector<std::string> pageAndData = {JoinPath(options.folder, kJsonName),
                                                  JoinPath(options.folder, kCsvName),
                                                  ReportPagePath(options)};
    RefuseReportOverItsInputs(files, pageAndData);
    EnsureFolder(options.folder);
    BatchSettings settings;
    settings.images = files;
    settings.jobs = options.jobs;
    settings.mode = options.mode;
    // Copies just the reading part of the options, which the two types share, and leaves the rest
    // of the settings as set above.
    static_cast<ReadSettings&>(settings) = options;
    MemoryBudget budget(options.memoryBudget);
    // The report's own names are passed along because the pictures' folders stand beside them in
    // the same folder.
    const std::vector<std::string> folders = ImageFolderNames(
        files, {kPageName, kJsonName, kCsvName, kReportDataFolder, kReportManifestName},
        options.folder, options.mode == OutputMode::Quiet);
    // An image's entries: one, or with --frames all one per frame.
    std::vector<std::vector<ReportEntry>> perImage(files.size());
    // One slot per input, sized before the batch starts; a job touches its own slot alone, so none
    // of the vectors grows while others use it.
    std::vector<std::vector<std::string>> written(files.size());
    // Read now, because the manifest written at the end replaces it.
    const std::vector<std::string> earlier = ReadReportManifest(options.folder);
    AnalysisOptions perFile;
    perFile.counts = true;
    perFile.topColors = kTopColors;
    perFile.alpha = options.alpha;
    perFile.depth = options.depth;
    // Several files at once keep the cores busy already.
    perFile.secondThread = std::min<std::size_t>(options.jobs, files.size()) <= 1;

    const int status = RunRecords(
        settings, "report", CsvHeaderFor(ReportRecord::CsvHeader(), options.frames),
        [&](std::size_t i, const std::string& file) {
            std::vector<ReportEntry>& frames = perImage[i];
            Outcome outcome;
            outcome.file = file;
            std::vector<Reductions> made;
            {
                MemoryBudget::Reservation held;  // outlives the analysis
                AnalysisOptions analysis = perFile;
                // Each file works on its own copy of the options, since the band callback refers
                // to this file's own list.
                analysis.onBand = [&made](const hgm::BgrBand& band) { ReduceBand(made, band); };
                std::vector<PictureAnalysis> results = AnalyzeImageFrames(
                    file, analysis, settings, options.frames, ReserveAndPrepare(budget, held, made),
                    RedrawTransparentThumbnails(budget, held, settings.limits, made));
                // Results and reductions belong together by position; the second bound guards
                // against a shorter list.
                for (std::size_t f = 0; f < results.size() && f < made.size(); ++f) {
                    PictureAnalysis& result = results[f];
                    outcome.warnings.insert(outcome.warnings.end(), result.warnings.begin(),
                                            result.warnings.end());
                    ReportEntry& e = frames.emplace_back();
                    e.file = file;
                    e.folder = folders[i];
                    // Has to come before the facts are moved into the entry further down.
                    e.frame = FrameNoteOf(result.facts, options.frames);
                    if (options.frames.all && f > 0)
                        e.prefix = "frame" + std::to_string(f + 1) + "-";
                    e.width = result.width;
                    e.height = result.height;
                    e.pixels = result.pixels;
                    e.alphaMode = options.alpha;
                    e.info.file = std::move(result.facts);
                    e.info.alpha = result.alpha;
                    // The profile is described, as info describes it; its bytes are not kept.
                    e.info.icc = vcl::IccProfileDescription(e.info.file.IccProfile);
                    e.info.file.IccProfile.clear();
                    e.histogram =
                        HistogramFromCounts(NarrowCounts(result.counts), vcl::TPictureFormat::Png);
                    e.info.texts = std::move(made[f].texts);
                    e.info.paletteSize = made[f].paletteSize;
                    e.colors = TopColors{result.pixels, result.distinct.value_or(0),
                                         std::move(result.top)};
                    e.rgbaColors = result.rgbaColors;
                    e.deep = std::move(result.deep);
                    if (result.alphaCounts) {
                        e.alphaCounts = result.alphaCounts;
                        e.alphaStats = result.alphaStats;
                        e.alphaChart = AlphaChart(*result.alphaCounts);
                    }
                    // Closes a frame that nothing has closed yet; for the others it does nothing.
                    made[f].Finish();
                    e.thumbnail = std::move(made[f].thumbnailPng);
                }
            }
            for (std::size_t f = 0; f < frames.size(); ++f) {
                ReportEntry& e = frames[f];
                const std::vector<OutputFile> imageFiles = ImageFiles(e);
                std::vector<bool> refused(imageFiles.size(), false);
                // The callback marks files that were refused, and those are left out of the list
                // for the manifest. On failure the outcome goes back as it stands.
                if (!WriteOutcomeFiles(outcome, options.folder, e.folder, imageFiles,
                                       [&refused](std::size_t k) { refused[k] = true; })) {
                    return outcome;
                }
                for (std::size_t k = 0; k < imageFiles.size(); ++k) {
                    if (!refused[k]) written[i].push_back(e.folder + "/" + imageFiles[k].name);
                }
                // The page links the pictures written; a batch of many keeps none of their bytes.
                for (auto& chart : e.histogram.charts) std::vector<std::uint8_t>().swap(chart);
                // Swapping with an empty vector gives the memory back, while clear() would keep
                // the capacity for the rest of the batch.
                std::vector<std::uint8_t>().swap(e.info.texts.sheet);
                std::vector<std::uint8_t>().swap(e.thumbnail);
                std::vector<std::uint8_t>().swap(e.alphaChart);
                auto record = std::make_unique<ReportRecord>(
                    file, ImageOutputFolder(options.folder, e.folder));
                record->SetFrame(e.frame);
                // The first frame's record is the outcome's main one and the others follow in
                // frame order.
                if (f == 0) {
                    outcome.record = std::move(record);
                } else {
                    outcome.later.push_back(std::move(record));
                }
            }
            return outcome;
        },
        [&](std::size_t i, Outcome& outcome) {
            // A file without a record gets a single entry with its error, replacing any frames
            // gathered before it failed, so it still appears on the page.
            if (!outcome.record) {
                ReportEntry e;
                e.file = files[i];
                e.folder = folders[i];
                e.error = outcome.message;
                e.reason = outcome.reason;
                perImage[i].assign(1, std::move(e));
            }
        });
    // Joins the slots in input order, whichever job ended first, and frees each slot once it is
    // emptied.
    std::vector<ReportEntry> entries;
    for (auto& image : perImage) {
        for (auto& e : image) entries.push_back(std::move(e));
        std::vector<ReportEntry>().swap(image);
    }
    // Checked again, now against the inputs registered with the run, and before the first of the
    // shared files is written.
    for (const auto& path : pageAndData) {
        if (RunInputs().IsInput(path)) throw vcl::EFCreateError(InputNotReplacedReason(), path);
    }
    std::vector<std::string> made;
    for (auto& image : written) made.insert(made.end(), image.begin(), image.end());
    const std::vector<ReportDataFile> sections = BuildReportSections(entries);
    // The folder is made just when there are sections to put in it, so a run in which no file was
    // readable does not create it.
    if (!sections.empty()) EnsureFolder(JoinPath(options.folder, kReportDataFolder));
    for (const ReportDataFile& file : sections) {
        const std::string path = std::string(kReportDataFolder) + "/" + file.name;
        WriteOutputFile(JoinPath(options.folder, path), file.text);
        made.push_back(path);
    }
    // The page goes last, so the section and data files it refers to are already there when it
    // appears.
    WriteOutputFile(pageAndData[0], ReportJson(entries));
    WriteOutputFile(pageAndData[1], ReportCsv(entries, options.frames, options.depth));
    WriteOutputFile(pageAndData[2], BuildReportPage(entries));
    made.insert(made.end(), {kJsonName, kCsvName, kPageName});
    // An exception from any write above skips both the manifest and the removal, so the earlier
    // report's leftovers stay listed. The removal is given both lists, the old and the new, to
    // tell what is no longer part of the report.
    WriteReportManifest(options.folder, made);
    RemoveEarlierReportFiles(options.folder, earlier, made);
    return status;
}

}  // namespace hgm::cli
