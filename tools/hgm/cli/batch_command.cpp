#include "cli/batch_command.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "cli/batch.h"
#include "cli/common_options.h"
#include "cli/image_list.h"
#include "cli/input_file.h"
#include "cli/input_registry.h"
#include "cli/picture_io.h"
#include "cli/usage_error.h"

namespace hgm::cli {

namespace {

// The budget a picture's decoding thread needs room for: its strips or segments, a few bands held
// for delivery, and a counting thread's tables now and then.
constexpr std::uint64_t kThreadRoom = std::uint64_t{32} << 20;

// HGM_SPLIT_PIXELS, when set: the pixels from which one picture is split over the spare jobs (0
// splits every picture that can be), else the toolkit's own size.
std::uint64_t SplitPixelsSetting(const Args& args) {
    const char* const text = std::getenv("HGM_SPLIT_PIXELS");
    if (text == nullptr || *text == '\0') return vcl::TImageLimits{}.SplitPixels;
    const char* const end = text + std::strlen(text);
    std::uint64_t value = 0;
    const auto [stop, failure] = std::from_chars(text, end, value);
    if (failure != std::errc{} || stop != end) {
        throw UsageError(args.Command(),
                         "HGM_SPLIT_PIXELS: '" + std::string(text) + "' is not a number of pixels");
    }
    return value;
}

}  // namespace

BatchSettings BatchOptions(const Args& args) {
    BatchSettings settings;
    settings.mode = OutputModeOption(args);
    settings.limits = LimitsOption(args);
    settings.jobs = JobsOption(args);
    settings.memoryBudget = MemoryBudgetOption(args);
    settings.images = ImageArguments(args);
    // The jobs not taken by other images decode and count one image's parts beside each other,
    // as far as the budget has room for their buffers.
    const std::size_t spare = settings.jobs / std::max<std::size_t>(settings.images.size(), 1);
    settings.limits.Threads = static_cast<int>(std::clamp<std::uint64_t>(
        std::min<std::uint64_t>(spare, settings.memoryBudget / kThreadRoom), 1, 256));
    settings.limits.SplitPixels = SplitPixelsSetting(args);
    settings.strict = args.Has("--strict");
    return settings;
}

std::vector<OptionSpec> BatchOptionSpecs() {
    return {kJobsOption, kFilesFromOption, kNullOption,      kJsonOption,      kNdjsonOption,
            kCsvOption,  kQuietOption,     kMaxPixelsOption, kMaxMemoryOption, kStrictOption};
}

Outcome OutputFailure(const std::string& file, const std::exception& error) {
    Outcome outcome;
    outcome.file = file;
    outcome.message = error.what();
    outcome.reason = error.what();
    return outcome;
}

bool WriteOutcomeFiles(Outcome& outcome, const std::string& root, const std::string& subfolder,
                       const std::vector<OutputFile>& files,
                       const std::function<void(std::size_t)>& refused) {
    try {
        for (auto& refusal : WriteImageOutputs(root, subfolder, files)) {
            if (refused) refused(refusal.index);
            outcome.errors.push_back(std::move(refusal.message));
        }
        return true;
    } catch (const std::exception& e) {
        Outcome failure = OutputFailure(outcome.file, e);
        failure.warnings = std::move(outcome.warnings);
        outcome = std::move(failure);
        return false;
    }
}

int RunRecords(const BatchSettings& settings, const std::string& command,
               const std::string& csvHeader,
               const std::function<Outcome(std::size_t, const std::string&)>& analyse,
               const std::function<void(std::size_t, Outcome&)>& delivered,
               const BatchTotal& total) {
    for (const auto& image : settings.images) {
        if (image == kStandardInputName) {
            RunInputs().Add(STDIN_FILENO);
        } else {
            RunInputs().Add(image);
        }
    }
    RecordPrinter printer(settings.mode, settings.images.size() + (total.total ? 1 : 0), command,
                          csvHeader);
    std::vector<Outcome> outcomes(settings.images.size());
    RunInOrder(
        settings.images.size(), settings.jobs,
        [&](std::size_t i) {
            const std::string& file = settings.images[i];
            try {
                outcomes[i] = analyse(i, file);
            } catch (...) {
                outcomes[i] = FailedOutcome(file, std::current_exception());
            }
        },
        [&](std::size_t i) {
            printer.Print(outcomes[i], !total.onlyTotal);
            if (delivered) delivered(i, outcomes[i]);
            outcomes[i] = Outcome{};  // its memory is not needed any more
        });
    if (total.total) {
        Outcome sum;
        sum.record = total.total();
        printer.Print(sum);
    }
    printer.Finish();
    return printer.Status();
}

}  // namespace hgm::cli
