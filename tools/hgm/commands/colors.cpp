// hgm colors: the number of distinct colours of each image, and with --top N its N most frequent
// colours with their pixel counts, or with --dominant K its K representative colours.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "analysis/analyses.h"
#include "cli/alpha_option.h"
#include "cli/batch_command.h"
#include "cli/depth_option.h"
#include "cli/frames_option.h"
#include "cli/literals.h"
#include "cli/memory_budget.h"
#include "cli/picture_io.h"
#include "cli/region_option.h"
#include "cli/usage_error.h"
#include "commands/commands.h"
#include "hgm/analysis_total.h"
#include "hgm/picture_analysis.h"
#include "hgm/top_colors.h"
#include "records/colors_record.h"
#include "records/total_record.h"

namespace hgm::cli {
namespace {

// 2^24 = 16777216, one for each 24-bit colour. The message in TopOption writes the number out, so
// the two change together.
constexpr std::uint64_t kMostTop = std::uint64_t{1} << 24;  // every colour there can be

// An absent option gives nullopt, which the command tells apart from a number. The range starts at
// 1, so 0 stays free to stand for "not asked" when the value goes into AnalysisOptions.
std::optional<std::size_t> TopOption(const Args& args) {
    const auto text = args.Value("--top");
    if (!text) return std::nullopt;
    const auto value = ParseCount(*text, 1, kMostTop);
    if (!value) {
        throw UsageError(args.Command(),
                         "--top: '" + *text + "' is not a number of colours from 1 to 16777216");
    }
    return static_cast<std::size_t>(*value);
}

// Works as TopOption does, with a ceiling of 256, so the cast to int cannot lose anything.
std::optional<int> DominantOption(const Args& args) {
    const auto text = args.Value("--dominant");
    if (!text) return std::nullopt;
    const auto value = ParseCount(*text, 1, 256);
    if (!value) {
        throw UsageError(args.Command(),
                         "--dominant: '" + *text + "' is not a number of colours from 1 to 256");
    }
    return static_cast<int>(*value);
}

}  // namespace

// Runs in three steps: read the options, refuse the combinations that have no single answer, then
// hand RunRecords a function that analyses one file and turns each of its frames into a record.
// Every refusal comes before the first image is opened.
int ColorsCommand(const Words& words) {
    auto options = BatchOptionSpecs();
    options.push_back({"--top", "", true});
    options.push_back({"--dominant", "", true});
    options.push_back({"--total", "", false});
    options.push_back({"--total-only", "", false});
    options.push_back(kAlphaOption);
    options.push_back(kDepthOption);
    options.push_back(kFramesOption);
    for (const OptionSpec& spec : RegionOptionSpecs()) options.push_back(spec);
    const Args args("colors", options, words);
    // The command's own values first: "--top img.png" is a wrong number, not a missing image.
    const auto top = TopOption(args);
    const auto dominant = DominantOption(args);
    const BatchSettings settings = BatchOptions(args);
    const FramesChoice frames = FramesOption(args);
    if (top && dominant) {
        throw UsageError(args.Command(), "--top and --dominant are two answers: ask for one");
    }
    const bool onlyTotal = args.Has("--total-only");
    // --total-only implies --total, so the checks below on totals cover both spellings.
    const bool totals = onlyTotal || args.Has("--total");
    if (totals && (top || dominant)) {
        throw UsageError(args.Command(),
                         "--total counts the colours of every image together; --top and "
                         "--dominant are of one image");
    }
    const AlphaMode alpha = AlphaOption(args);
    const int depth = DepthOption(args);
    if (depth == 16 && (top || dominant || totals)) {
        throw UsageError(args.Command(),
                         "--depth 16 counts the distinct colours of the stored samples; --top, "
                         "--dominant and --total are of the 8-bit colours");
    }
    // --depth 16 together with --top, --dominant or a total has been refused by now, so this
    // concerns the plain count of distinct colours.
    if (depth == 16 && alpha == AlphaMode::Channel) {
        throw UsageError(args.Command(),
                         "--depth 16 counts 48-bit colours without their alpha; --alpha channel "
                         "counts colours with it");
    }
    if (totals && alpha == AlphaMode::Channel) {
        throw UsageError(args.Command(),
                         "--total counts colours without their alpha; --alpha channel counts "
                         "them with it");
    }
    // One budget for all files of the run. The per-file function draws on it by reference, so it
    // has to live until RunRecords returns.
    MemoryBudget budget(settings.memoryBudget);
    // The count's colour set is scratch; the top colours may count in a table of every colour.
    const std::uint64_t tables = top ? kTopColourTableBytes : 0;
    AnalysisOptions analysis;
    // No histogram is printed here, so the channel counts are left out and the distinct colours
    // are asked for instead. A topColors or dominantColors of 0 below means that list was not
    // requested.
    analysis.counts = false;
    analysis.distinct = true;
    analysis.topColors = top.value_or(0);
    analysis.dominantColors = dominant.value_or(0);
    analysis.region = RegionOption(args, settings);
    analysis.alpha = alpha;
    analysis.depth = depth;
    // Several files at once keep the cores busy already.
    analysis.secondThread = std::min<std::size_t>(settings.jobs, settings.images.size()) <= 1;

    // --total: every image's colours in one set, filled from the bands as they are counted.
    std::unique_ptr<ColorUnion> colours;
    // Several jobs may add to these two at the same time, hence the atomics.
    std::atomic<std::uint64_t> files{0};
    std::atomic<std::uint64_t> pixels{0};
    BatchTotal total;
    // Without a total, the set is not created, onBand is not set here and total.total stays empty.
    if (totals) {
        colours = std::make_unique<ColorUnion>();
        // The callback holds a plain pointer, so copies of the options still feed the one set. The
        // unique_ptr in this function owns it and must outlive the analyses.
        analysis.onBand = [set = colours.get()](const BgrBand& band) { set->Add(band); };
        total.onlyTotal = onlyTotal;
        // Captures by reference and reads the counters when it is called. Here they are still 0,
        // so the call has to come after the files are counted.
        total.total = [&] {
            return std::make_unique<ColorsTotalRecord>(files.load(), pixels.load(),
                                                       colours->Count());
        };
    }

    // The header has to match the records built below: the dominant layout, or the plain one with
    // or without the top colours, then what the frames choice adds, then the levels column for
    // 16-bit depth.
    return RunRecords(
        settings, "colors",
        CsvHeaderFor(
            dominant ? ColorsRecord::DominantCsvHeader() : ColorsRecord::CsvHeader(top.has_value()),
            frames) +
            (depth == 16 ? ",levels" : ""),
        [&](std::size_t, const std::string& file) {
            Outcome outcome;
            outcome.file = file;
            MemoryBudget::Reservation held;  // outlives the analysis
            // With --top, the reservation also covers the table of every colour; otherwise tables
            // is 0.
            const auto reserve = ReserveStreamingAtStart(budget, held, tables);
            // Gives one result per analysed frame. The callback sees a frame's layout and reserves
            // memory for it, dropping the earlier frame's share first so that one file does not
            // hold the shares of several frames.
            std::vector<PictureAnalysis> results =
                AnalyzeImageFrames(file, analysis, settings, frames,
                                   [&reserve, &held](const vcl::TPictureLayout& layout) {
                                       held = {};  // the frame before is counted
                                       reserve(layout);
                                   });
            // Counted once per file and only after the analysis has returned, so a file that
            // throws is left out. The pixels are added per frame: a file with 3 frames of 100
            // pixels adds 1 file and 300 pixels.
            ++files;
            for (std::size_t f = 0; f < results.size(); ++f) {
                PictureAnalysis& result = results[f];
                outcome.warnings.insert(outcome.warnings.end(), result.warnings.begin(),
                                        result.warnings.end());
                pixels += result.pixels;
                std::unique_ptr<ColorsRecord> record;
                // At most one of dominant and top is set, as both together were refused above. A
                // missing distinct count is recorded as 0.
                if (dominant) {
                    record = std::make_unique<ColorsRecord>(file, result.distinct.value_or(0),
                                                            std::move(result.dominant));
                } else if (top) {
                    record = std::make_unique<ColorsRecord>(
                        file, TopColors{result.pixels, result.distinct.value_or(0), result.top});
                } else {
                    record = std::make_unique<ColorsRecord>(file, result.distinct.value_or(0));
                }
                // The note is optional: the record gets a region only when NoteOf returns one.
                if (auto note = NoteOf(analysis.region, result.pixels)) {
                    record->SetRegion(std::move(*note));
                }
                record->SetFrame(FrameNoteOf(result.facts, frames));
                if (result.rgbaColors) record->SetRgba();
                if (result.deep) record->SetDeep(std::move(*result.deep));
                // The pixel count goes along only when transparent pixels are skipped; the other
                // modes pass nullopt.
                record->SetAlpha(result.alpha, analysis.alpha == AlphaMode::Skip
                                                   ? std::optional(result.pixels)
                                                   : std::nullopt);
                // The first frame's record is the outcome's main one, and those of further frames
                // follow in frame order.
                if (f == 0) {
                    outcome.record = std::move(record);
                } else {
                    outcome.later.push_back(std::move(record));
                }
            }
            return outcome;
        },
        {}, total);
}

}  // namespace hgm::cli
