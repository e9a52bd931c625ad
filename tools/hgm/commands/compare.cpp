// hgm compare: how far each image's histograms lie from a reference's, channel by channel, with
// --fail-above METRIC=VALUE turning a passed bound into exit status 1 (for render checks in CI).
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "cli/batch_command.h"
#include "cli/memory_budget.h"
#include "cli/picture_io.h"
#include "cli/region_option.h"
#include "cli/usage_error.h"
#include "commands/commands.h"
#include "hgm/histogram_compare.h"
#include "hgm/picture_analysis.h"
#include "records/compare_record.h"

namespace hgm::cli {
namespace {

// Gives one bound for each --fail-above, in the order given, and an empty list when there is none.
// "emd=2.5" is cut at its first '=' into the metric emd and the number 2.5.
std::vector<CompareBound> BoundOptions(const Args& args) {
    std::vector<CompareBound> bounds;
    for (const std::string& text : args.Values("--fail-above")) {
        const auto equals = text.find('=');
        CompareMetric metric{};
        // The npos test has to come first: substr(0, npos) would pass the whole text on as a
        // metric name.
        if (equals == std::string::npos || !ParseCompareMetric(text.substr(0, equals), metric)) {
            throw UsageError(args.Command(),
                             "--fail-above: '" + text +
                                 "' is not METRIC=VALUE with METRIC chi_square, bhattacharyya, "
                                 "emd, mean_difference or stddev_difference");
        }
        const std::string number = text.substr(equals + 1);
        std::size_t used = 0;
        double value = 0.0;
        try {
            // stod stops at the first character it cannot use and reports how many it read. "2.5x"
            // gives 2.5 with used at 3 of 4 characters, which the size check below refuses.
            value = std::stod(number, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // An empty number needs its own test, since used is 0 then and equals the size. Writing
        // !(value >= 0.0) also refuses NaN, which stod accepts as "nan", and the upper bound
        // refuses "inf".
        if (number.empty() || used != number.size() || !(value >= 0.0) || value > 1e300) {
            throw UsageError(args.Command(),
                             "--fail-above: '" + number + "' is not a number of 0 or more");
        }
        bounds.push_back({metric, value});
    }
    return bounds;
}

// Pairs the channels by index, so both analyses must hold their counts in the same order.
std::array<HistogramComparison, 4> Compare(const PictureAnalysis& reference,
                                           const PictureAnalysis& picture) {
    std::array<HistogramComparison, 4> channels;
    for (std::size_t c = 0; c < channels.size(); ++c)
        channels[c] = CompareHistograms(reference.counts[c], picture.counts[c]);
    return channels;
}

}  // namespace

int CompareCommand(const Words& words) {
    auto options = BatchOptionSpecs();
    options.push_back({"--fail-above", "", true, true});
    for (const OptionSpec& spec : RegionOptionSpecs()) options.push_back(spec);
    const Args args("compare", options, words);
    BatchSettings settings = BatchOptions(args);
    if (settings.images.size() < 2)
        throw UsageError(args.Command(), "missing IMAGE after REFERENCE");
    const std::vector<CompareBound> bounds = BoundOptions(args);
    // A copy, not a reference: the erase below moves the next image's name into the front slot.
    // With the reference gone, the images left are just those to compare.
    const std::string reference = settings.images.front();
    settings.images.erase(settings.images.begin());

    MemoryBudget budget(settings.memoryBudget);
    AnalysisOptions analysis;
    analysis.distinct = true;
    // The same part of the reference and of each image.
    analysis.region = RegionOption(args, settings);
    // With 8 jobs and 1 image the minimum is 1 and the analysis may use a second thread; with 8
    // jobs and 3 images it is 3 and the files already run side by side.
    analysis.secondThread = std::min<std::size_t>(settings.jobs, settings.images.size()) <= 1;

    PictureAnalysis base;
    {
        // The block ends the reference's reservation before the image jobs draw on the same
        // budget. The result in base stays, and each job reads it.
        MemoryBudget::Reservation held;
        try {
            base = AnalyzeImage(reference, analysis, settings,
                                ReserveStreamingAtStart(budget, held, 0));
        } catch (...) {
            // Without a reference there is nothing to compare, so a single failed record is
            // printed in the chosen output mode and no image is opened.
            RecordPrinter printer(settings.mode, 1, "compare", CompareRecord::CsvHeader());
            printer.Print(FailedOutcome(reference, std::current_exception()));
            printer.Finish();
            return kExitFileError;
        }
    }

    std::atomic<bool> over{false};
    const int status = RunRecords(
        settings, "compare", CompareRecord::CsvHeader(), [&](std::size_t, const std::string& file) {
            Outcome outcome;
            outcome.file = file;
            MemoryBudget::Reservation held;
            PictureAnalysis result =
                AnalyzeImage(file, analysis, settings, ReserveStreamingAtStart(budget, held, 0));
            outcome.warnings = std::move(result.warnings);
            auto record = std::make_unique<CompareRecord>(
                file, reference, result.distinct.value_or(0), base.distinct.value_or(0),
                Compare(base, result), bounds);
            // Jobs may set this flag at the same time, hence the atomic. It only ever goes from
            // false to true, so their order does not matter.
            if (!record->Over().empty()) over = true;
            if (auto note = NoteOf(analysis.region, result.pixels)) record->SetRegion(*note);
            outcome.record = std::move(record);
            return outcome;
        });
    // The condition is the whole "failed or over" test, as || binds tighter than ?:. A passed
    // bound and an unreadable file thus share exit status 1.
    return status != kExitOk || over ? kExitFileError : kExitOk;
}

}  // namespace hgm::cli
