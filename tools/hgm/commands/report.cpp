// hgm report: every analysis for a batch of images, gathered on one self-contained page.
#include <cstdio>

#include "cli/common_options.h"
#include "cli/usage_error.h"
#include "commands/commands.h"
#include "report/report_run.h"

namespace hgm::cli {

int ReportCommand(const TWords& words) {
    const TArgs args("report", {kOutputOption, kJobsOption, kMaxPixelsOption, kMaxMemoryOption},
                     words);
    args.RequirePositional(1, SIZE_MAX, "IMAGE");
    const auto folder = args.Value("--output");
    if (!folder) throw EUsageError(args.Command(), "missing -o DIR");
    if (folder->empty()) throw EUsageError(args.Command(), "-o: the folder name is empty");
    TReportOptions options;
    options.Folder = *folder;
    options.Limits = LimitsOption(args);
    options.Jobs = JobsOption(args);
    options.MemoryBudget = MemoryBudgetOption(args);
    const int status = RunReport(args.Positional(), options);
    std::printf("%s\n", ReportPagePath(options).c_str());
    return status;
}

}  // namespace hgm::cli
