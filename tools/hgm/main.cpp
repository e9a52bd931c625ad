// hgm: colour analysis of image files from the command line. This file only dispatches.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "cli/usage.h"
#include "cli/usage_error.h"
#include "commands/commands.h"
#include "hgm_build_commit.h"  // generated at build time: the commit the tool is built from
#include "vcl/atomic_file.h"

namespace {

using namespace hgm::cli;

struct CommandEntry {
    std::string_view name;
    int (*run)(const Words&);
};

constexpr CommandEntry kCommands[] = {
    {"histogram", HistogramCommand}, {"info", InfoCommand},         {"colors", ColorsCommand},
    {"compare", CompareCommand},     {"gradient", GradientCommand}, {"report", ReportCommand},
    {"demo", DemoCommand},
};

bool AsksForHelp(const Words& args) {
    for (const auto& word : args) {
        if (word == "--") return false;
        if (word == "--help" || word == "-h") return true;
    }
    return false;
}

// Help and results that never reached their reader are a failure, not a success.
int StandardOutputStatus(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        PrintError(std::string("standard output: ") + std::strerror(errno));
        return kExitFileError;
    }
    return status;
}

int PrintHelp(const char* text) {
    std::fputs(text, stdout);
    return StandardOutputStatus(kExitOk);
}

// The reason and where to read more; the whole usage would bury the reason.
int UsageFailure(const std::string& command, const std::string& reason) {
    PrintError(reason);
    const bool known = CommandUsage(command) != nullptr;
    std::fprintf(stderr, "See 'hgm %s--help'.\n", known ? (command + " ").c_str() : "");
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    vcl::RemoveTemporariesOnSignals();
    // Past a file-size limit a write then fails with EFBIG, which names the file and removes its
    // temporary like a full disk, instead of the signal ending the run with nothing said.
    std::signal(SIGXFSZ, SIG_IGN);
    const Words words(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (words.empty()) return UsageFailure("", "no command given");
    const std::string& name = words[0];
    if (name == "--version" || name == "version") {
        std::printf("hgm %s (commit %s)\n", HGM_VERSION, HGM_BUILD_COMMIT);
        return StandardOutputStatus(kExitOk);
    }
    if (name == "--help" || name == "-h" || name == "help") {
        const char* usage = words.size() > 1 ? CommandUsage(words[1]) : nullptr;
        if (words.size() > 1 && usage == nullptr) {
            return UsageFailure("", "unknown command '" + words[1] + "'");
        }
        return PrintHelp(usage != nullptr ? usage : ToolUsage());
    }
    const Words args(words.begin() + 1, words.end());
    for (const auto& command : kCommands) {
        if (command.name != name) continue;
        if (AsksForHelp(args)) return PrintHelp(CommandUsage(name));
        try {
            return StandardOutputStatus(command.run(args));
        } catch (const UsageError& e) {
            return UsageFailure(e.Command(), e.what());
        } catch (const std::exception& e) {
            EndProgress();
            PrintError(e.what());
            return kExitFileError;
        }
    }
    return UsageFailure("", "unknown command '" + name + "'");
}
