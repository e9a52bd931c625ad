// hgm report: every analysis for a batch of images, gathered on one page in a folder of its own.
#include <cstdio>

#include "cli/alpha_option.h"
#include "cli/batch_command.h"
#include "cli/common_options.h"
#include "cli/depth_option.h"
#include "cli/frames_option.h"
#include "cli/usage_error.h"
#include "commands/commands.h"
#include "file_url.h"
#include "report/report_run.h"

namespace hgm::cli {

// The output folder is checked before the batch options are read, so a command without -o ends in
// a usage error naming that first. The settings and the command's own options are then copied into
// one ReportOptions, which both RunReport and ReportPagePath take.
int ReportCommand(const Words& words) {
    auto options = BatchOptionSpecs();
    options.push_back(kOutputOption);
    options.push_back(kAlphaOption);
    options.push_back(kDepthOption);
    options.push_back(kFramesOption);
    const Args args("report", options, words);
    const auto folder = OutputFolderOption(args);
    if (!folder) throw UsageError(args.Command(), "missing -o DIR");
    const BatchSettings settings = BatchOptions(args);
    ReportOptions report;
    report.alpha = AlphaOption(args);
    report.depth = DepthOption(args);
    report.frames = FramesOption(args);
    report.folder = *folder;
    report.limits = settings.limits;
    report.jobs = settings.jobs;
    report.mode = settings.mode;
    report.memoryBudget = settings.memoryBudget;
    report.strict = settings.strict;
    const int status = RunReport(settings.images, report);
    // Printed whatever the status, and only in text mode, so the other modes get no extra line on
    // standard output. The status goes back unchanged; main flushes the output and turns a failed
    // write into a file error.
    if (settings.mode == OutputMode::Text) {
        std::printf("%s\n", tools::PageLocationForStdout(ReportPagePath(report)).c_str());
    }
    return status;
}

}  // namespace hgm::cli
