#pragma once
// What the batch commands (histogram, info, colors, report) share: their common options, and
// running one analysis per image through RunInOrder with a RecordPrinter.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/output_mode.h"
#include "cli/record_printer.h"
#include "vcl/image_limits.h"

namespace hgm::cli {

struct BatchSettings {
    std::vector<std::string> images;
    unsigned jobs = 1;
    OutputMode mode = OutputMode::Text;
    vcl::TImageLimits limits;
    std::uint64_t memoryBudget = std::uint64_t{1} << 30;  // --max-memory, in bytes
    bool strict = false;  // --strict: a fault the decoder repaired fails the image
};

// IMAGE... and --files-from, -j, the output mode, --max-pixels, --max-memory and --strict (which
// it passes on to the image readers through SetRepairsFail).
BatchSettings BatchOptions(const Args& args);

// The options every batch command declares, for Args.
std::vector<OptionSpec> BatchOptionSpecs();

// The failure of writing an image's outputs: named by the output, not by the image.
Outcome OutputFailure(const std::string& file, const std::exception& error);

// Runs analyse(index, file) for every image on settings.jobs threads and prints each outcome in
// argument order as soon as it and those before are known; an exception analyse lets escape
// becomes the image's failure. delivered(index, outcome), when given, sees each outcome after it
// was printed. Every image is recorded in RunInputs() before the first one is analysed, so that
// no output can replace an image the batch reads later. Returns the exit status: 1 when any
// image failed.
int RunRecords(const BatchSettings& settings, const std::string& command,
               const std::string& csvHeader,
               const std::function<Outcome(std::size_t, const std::string&)>& analyse,
               const std::function<void(std::size_t, Outcome&)>& delivered = {});

}  // namespace hgm::cli
