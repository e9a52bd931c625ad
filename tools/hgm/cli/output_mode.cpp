/*
 * Maps the output flags of a command line to one OutputMode, which is Text when none is given, and
 * refuses a combination of them.
 */
#include "cli/output_mode.h"

#include <string>
#include <vector>

#include "cli/usage_error.h"

namespace hgm::cli {

OutputMode OutputModeOption(const Args& args) {
    struct Choice {
        const char* option;
        OutputMode mode;
    };
    constexpr Choice kChoices[] = {{"--json", OutputMode::Json},
                                   {"--ndjson", OutputMode::Ndjson},
                                   {"--csv", OutputMode::Csv},
                                   {"--quiet", OutputMode::Quiet}};
    std::vector<std::string> given;
    OutputMode mode = OutputMode::Text;
    for (const auto& choice : kChoices) {
        if (!args.Has(choice.option)) continue;
        // Filled in table order, not in the order typed: "--csv --json" is reported as "--json and
        // --csv", and of three options the message names the first two.
        given.emplace_back(choice.option);
        mode = choice.mode;
    }
    if (given.size() > 1) {
        throw UsageError(args.Command(),
                         given[0] + " and " + given[1] + " cannot be combined: choose one output");
    }
    return mode;
}

}  // namespace hgm::cli
