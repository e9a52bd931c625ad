// vcl-designer: a command-line stand-in for a form designer that loads packages. Whatever runs
// package code runs in a child process (child_load.h), so no package can take the host down.
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "child_load.h"
#include "commands.h"
#include "json_writer.h"
#include "vcl/atomic_file.h"
#include "vcl/exception.h"

namespace {

constexpr const char* kUsage =
    "usage: vcl-designer [--json] COMMAND ARGS\n"
    "  info PACKAGE          print the package's description and exports, without loading it\n"
    "  palette PACKAGE...    load the packages, register their components, print the palette\n"
    "                        (one line per page: PAGE: CLASS, CLASS), unload them again\n"
    "  place PACKAGE CLASS   load the package, place CLASS on a form, print the component tree,\n"
    "                        free the form, unload, and report that nothing is left\n"
    "    --html DIR          also draw the form as DIR/index.html, the component tree beside it\n"
    "  --json                machine-readable output\n"
    "  --help                this text\n"
    "Exit status: 0 done, 1 refused (the message says why), 2 wrong arguments.\n";

// Wrong arguments are answered on standard error with the usage text and status 2, with --json as
// well.
int UsageError(const std::string& what) {
    std::cerr << "vcl-designer: " << what << '\n' << kUsage;
    return 2;
}

// Flushes standard output first so that a report already printed comes before the message when
// both go to one terminal. With --json the error is an object on a line of its own, after any
// report, and the plain message still goes to standard error.
int Refuse(const std::string& message, bool json) {
    std::cout.flush();
    if (json)
        std::cout
            << tools::JsonWriter().BeginObject().Key("error").String(message).EndObject().Text()
            << '\n';
    std::cerr << "vcl-designer: " << message << '\n';
    return 1;
}

// The page goes in whole or not at all; its folder is made when missing.
void WritePage(const std::filesystem::path& folder, const std::string& page) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The second test catches a path that is no folder although no error was set; the message then
    // has no reason to add.
    if (error || !std::filesystem::is_directory(folder)) {
        throw vcl::EFCreateError(
            "cannot make the folder" + (error ? ": " + error.message() : std::string()),
            folder.string());
    }
    vcl::ReplaceFileAtomically((folder / "index.html").string(), page);
}

struct Arguments {
    bool json = false;
    // Being optional, it tells "no --html" apart from an empty folder name, which "--html="
    // produces and main refuses.
    std::optional<std::filesystem::path> htmlDir;
    std::vector<std::string> words;
};

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    // Options may stand before, between or after the words, and --help ends the run as soon as the
    // loop reaches it.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--json") {
            args.json = true;
        } else if (arg == "--html") {
            if (i + 1 == argc) return UsageError("--html takes a folder");
            // Takes the next argument whatever it looks like: "--html --json" names a folder
            // "--json" and leaves JSON output off.
            args.htmlDir = argv[++i];
        } else if (arg.rfind("--html=", 0) == 0) {
            args.htmlDir = arg.substr(7);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option " + arg);
        } else {
            args.words.push_back(arg);
        }
    }
    if (args.words.empty()) return UsageError("no command given");
    const std::string command = args.words[0];
    const std::vector<std::string> operands(args.words.begin() + 1, args.words.end());
    if (args.htmlDir && command != "place") return UsageError("--html is for place only");
    if (args.htmlDir && args.htmlDir->empty()) return UsageError("--html takes a folder");
    try {
        designer::ChildOutcome outcome;
        if (command == "info") {
            if (operands.size() != 1) return UsageError("info takes one package");
            // Runs in this process, so a refusal arrives as an exception in the catch below; the
            // other two commands bring theirs back in outcome.error.
            designer::Info(operands[0], args.json, outcome.report);
        } else if (command == "palette") {
            if (operands.empty()) return UsageError("palette takes one or more packages");
            const std::vector<std::filesystem::path> packages(operands.begin(), operands.end());
            outcome = designer::RunInChild([&](const auto& step, designer::Report& report) {
                designer::Palette(packages, args.json, step, report);
            });
        } else if (command == "place") {
            if (operands.size() != 2) return UsageError("place takes a package and a class name");
            // Filled by position, so the values must follow the order of the fields in
            // PlaceRequest: package, className, json, page.
            const designer::PlaceRequest request{operands[0], operands[1], args.json,
                                                 args.htmlDir.has_value()};
            outcome = designer::RunInChild([&](const auto& step, designer::Report& report) {
                designer::Place(request, step, report);
            });
        } else {
            return UsageError("unknown command " + command);
        }
        // The page is written before the report is printed, so a folder that can't be made ends in
        // a refusal without a report that claims success.
        if (!outcome.error && args.htmlDir) WritePage(*args.htmlDir, outcome.report.page);
        // Printed even when there is an error, so whatever report text came back is shown ahead of
        // the refusal.
        std::cout << outcome.report.text;
        if (outcome.error) return Refuse(*outcome.error, args.json);
    } catch (const std::exception& error) {
        // Refusals are the toolkit's exceptions; anything else (no memory, a file system fault)
        // is reported the same way rather than ending the host abruptly.
        return Refuse(error.what(), args.json);
    }
    std::cout.flush();
    // A failed write, such as to a full disk, may surface as late as the flush, so the stream's
    // state decides between status 0 and 1.
    return std::cout ? 0 : 1;
}
