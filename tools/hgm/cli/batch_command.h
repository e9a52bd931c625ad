#pragma once
// What the batch commands (histogram, info, colors, report) share: their common options, and
// running one analysis per image through RunInOrder with a RecordPrinter.
#include <functional>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/output_mode.h"
#include "cli/output_set.h"
#include "cli/picture_io.h"
#include "cli/record_printer.h"

namespace hgm::cli {

// A batch's settings: its images, how many run at once and how their records print, and how
// each is read (handed as they are to DecodeImage and AnalyzeImage).
struct BatchSettings : ReadSettings {
    std::vector<std::string> images;
    unsigned jobs = 1;
    OutputMode mode = OutputMode::Text;
};

// IMAGE... and --files-from, -j, the output mode, --max-pixels, --max-memory and --strict.
BatchSettings BatchOptions(const Args& args);

// The options every batch command declares, for Args.
std::vector<OptionSpec> BatchOptionSpecs();

// The failure of writing an image's outputs: named by the output, not by the image.
Outcome OutputFailure(const std::string& file, const std::exception& error);

// Writes the outputs of `outcome`'s image (WriteImageOutputs): each one left out is added to
// outcome.errors and told to refused(index in files). When the set cannot be written, the
// outcome becomes OutputFailure with its warnings kept, and this returns false.
bool WriteOutcomeFiles(Outcome& outcome, const std::string& root, const std::string& subfolder,
                       const std::vector<OutputFile>& files,
                       const std::function<void(std::size_t)>& refused = {});

// Runs analyse(index, file) for every image on settings.jobs threads and prints each outcome in
// argument order as soon as it and those before are known; an exception analyse lets escape
// becomes the image's failure. delivered(index, outcome), when given, sees each outcome after it
// was printed. Every image is recorded in RunInputs() before the first one is analysed, so that
// no output can replace an image the batch reads later. Returns the exit status: 1 when any
// image failed.
//
// With `total`, its record is printed after every image's (as one more element of a JSON
// array), and with `onlyTotal` the images' own records are left out (their failures are not).
struct BatchTotal {
    std::function<std::unique_ptr<Record>()> total;
    bool onlyTotal = false;
};
int RunRecords(const BatchSettings& settings, const std::string& command,
               const std::string& csvHeader,
               const std::function<Outcome(std::size_t, const std::string&)>& analyse,
               const std::function<void(std::size_t, Outcome&)>& delivered = {},
               const BatchTotal& total = {});

}  // namespace hgm::cli
