// hgm histogram: the four channel histograms of each image with their statistics, and with -o
// the four charts.
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "analysis/analyses.h"
#include "cli/batch_command.h"
#include "cli/common_options.h"
#include "cli/literals.h"
#include "cli/memory_budget.h"
#include "cli/output_names.h"
#include "cli/output_set.h"
#include "cli/picture_io.h"
#include "commands/commands.h"
#include "hgm/picture_analysis.h"
#include "records/histogram_record.h"
#include "vcl/exception.h"
#include "vcl/pixel_format.h"

namespace hgm::cli {
namespace {

// The bitmap limit GetHistoGram's 24-bit working copy meets. The bands need no such copy, but a
// picture the method cannot count gets no histograms here either, so that the command's numbers
// are always the method's.
constexpr std::size_t kMaxBitmapBytes = (std::size_t{1} << 32) - 1;

void RefuseWhatTheMethodRefuses(const vcl::TPictureLayout& layout) {
    if (!vcl::CheckedImageBytes(24, layout.Width, layout.Height, kMaxBitmapBytes)) {
        throw vcl::EOutOfMemory(
            "a bitmap of " + std::to_string(layout.Width) + "x" + std::to_string(layout.Height) +
            " pixels at 24 bits per pixel would need more than " + std::to_string(kMaxBitmapBytes) +
            " bytes, the limit for one bitmap");
    }
}

}  // namespace

int HistogramCommand(const TWords& words) {
    auto options = BatchOptionSpecs();
    options.insert(options.end(), {kOutputOption, kFormatOption});
    const TArgs args("histogram", options, words);
    const BatchSettings settings = BatchOptions(args);
    const auto root = OutputFolderOption(args);
    const auto format = FormatOption(args, vcl::TPictureFormat::Bmp);
    // Several images each get a folder of their own; one writes straight into the folder.
    const std::vector<std::string> folders =
        root && settings.images.size() > 1
            ? ImageFolderNames(settings.images, {}, *root, settings.mode == OutputMode::Quiet)
            : std::vector<std::string>(settings.images.size());
    MemoryBudget budget(settings.memoryBudget);
    AnalysisOptions analysis;
    analysis.limits = settings.limits;
    // Several files at once keep the cores busy already.
    analysis.secondThread = std::min<std::size_t>(settings.jobs, settings.images.size()) <= 1;

    return RunRecords(
        settings, "histogram", HistogramRecord::CsvHeader(),
        [&](std::size_t i, const std::string& file) {
            Outcome outcome;
            outcome.file = file;
            MemoryBudget::Reservation held;  // outlives the analysis
            const auto reserve = ReserveStreamingAtStart(budget, held, 0);
            PictureAnalysis result =
                AnalyzeImage(file, analysis, [&reserve](const vcl::TPictureLayout& layout) {
                    RefuseWhatTheMethodRefuses(layout);
                    reserve(layout);
                });
            outcome.warnings = std::move(result.warnings);
            const THistogramOutcome histogram = HistogramFromCounts(
                NarrowCounts(result.counts), root ? std::optional(format) : std::nullopt);
            std::optional<std::array<std::string, 4>> charts;
            if (root) {
                std::vector<OutputFile> files;
                charts.emplace();
                for (std::size_t c = 0; c < kChannelNames.size(); ++c) {
                    files.push_back({std::string(kChannelNames[c]) + "." + ExtensionOf(format),
                                     histogram.Charts[c]});
                    (*charts)[c] = JoinPath(ImageOutputFolder(*root, folders[i]), files[c].name);
                }
                try {
                    for (auto& refusal : WriteImageOutputs(*root, folders[i], files)) {
                        (*charts)[refusal.index].clear();  // not written
                        outcome.errors.push_back(std::move(refusal.message));
                    }
                } catch (const std::exception& e) {
                    Outcome failure = OutputFailure(file, e);
                    failure.warnings = std::move(outcome.warnings);
                    return failure;
                }
            }
            outcome.record = std::make_unique<HistogramRecord>(file, result.width, result.height,
                                                               histogram.Counts, std::move(charts));
            return outcome;
        });
}

}  // namespace hgm::cli
