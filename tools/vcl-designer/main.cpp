// vcl-designer: a command-line stand-in for a form designer that loads packages.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "json.h"

namespace {

constexpr const char* kUsage =
    "usage: vcl-designer [--json] COMMAND ARGS\n"
    "  info PACKAGE          print the package's description and exports, without loading it\n"
    "  palette PACKAGE...    load the packages, register their components, print the palette\n"
    "                        (one line per page: PAGE: CLASS, CLASS), unload them again\n"
    "  place PACKAGE CLASS   load the package, place CLASS on a form, print the component tree,\n"
    "                        free the form, unload, and report that nothing is left\n"
    "  --json                machine-readable output\n"
    "  --help                this text\n"
    "Exit status: 0 done, 1 refused (the message says why), 2 wrong arguments.\n";

// Writes to stderr only, so stdout stays empty on wrong arguments even under --json. The 2 is for
// main to return as its exit status.
int UsageError(const std::string& what) {
    std::cerr << "vcl-designer: " << what << '\n' << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool json = false;
    std::vector<std::string> args;
    // Options may stand before or after the command, as in "info PACKAGE --json". They are handled
    // in order: --help ends the run at once, but an unknown option ahead of it is refused first.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--json") {
            // A lone "-" fails the length test below and counts as an operand. Any longer argument
            // with a leading dash is taken as an option, so a package file named that way needs a
            // path in front, such as "./-name".
            json = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option " + arg);
        } else {
            args.push_back(arg);
        }
    }
    // Must come before args[0] and args.begin() + 1 are used, since both need at least one
    // element.
    if (args.empty()) return UsageError("no command given");
    const std::string command = args[0];
    const std::vector<std::string> operands(args.begin() + 1, args.end());
    try {
        // Each branch checks its operand count before calling into designer, so wrong arguments
        // return 2 before the command has started.
        if (command == "info") {
            if (operands.size() != 1) return UsageError("info takes one package");
            designer::Info(operands[0], json, std::cout);
        } else if (command == "palette") {
            if (operands.empty()) return UsageError("palette takes one or more packages");
            designer::Palette({operands.begin(), operands.end()}, json, std::cout);
        } else if (command == "place") {
            if (operands.size() != 2) return UsageError("place takes a package and a class name");
            designer::Place(operands[0], operands[1], json, std::cout);
        } else {
            return UsageError("unknown command " + command);
        }
    } catch (const std::exception& error) {
        // Refusals are the toolkit's exceptions; anything else (no memory, a file system fault)
        // is reported the same way rather than ending the host abruptly.
        std::cout.flush();
        // The commands write straight to std::cout, so under --json this object follows whatever
        // was printed before the failure. The plain message goes to stderr in both modes.
        if (json) std::cout << "{\"error\": " << designer::JsonString(error.what()) << "}\n";
        std::cerr << "vcl-designer: " << error.what() << '\n';
        return 1;
    } catch (...) {
        // A package may throw something that is no std::exception; the host still reports it.
        const char* const message = "a package raised an exception of an unknown kind";
        // Same order as above: earlier output is flushed first, then the JSON object if asked for,
        // then the stderr line.
        std::cout.flush();
        if (json) std::cout << "{\"error\": " << designer::JsonString(message) << "}\n";
        std::cerr << "vcl-designer: " << message << '\n';
        return 1;
    }
    return 0;
}
