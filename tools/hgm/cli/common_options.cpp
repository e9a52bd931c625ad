/*
 * Reads the shared options out of the parsed arguments, each function handling one result on its
 * own. An absent option gives a default, the caller's fallback or nothing, while a value that
 * fails its check raises UsageError with the command's name.
 */
#include "cli/common_options.h"

#include <limits>

#include "cli/cpu_count.h"
#include "cli/literals.h"
#include "cli/memory_budget.h"
#include "cli/usage_error.h"

namespace hgm::cli {

vcl::TImageLimits LimitsOption(const Args& args) {
    vcl::TImageLimits limits;
    if (const auto text = args.Value("--max-pixels")) {
        const auto value = ParseCount(*text, 1, std::numeric_limits<std::int32_t>::max());
        if (!value) {
            throw UsageError(args.Command(), "--max-pixels: '" + *text +
                                                 "' is not a whole number from 1 to 2147483647");
        }
        // Only this limit is changed; the others keep the defaults of TImageLimits.
        limits.MaxPixels = *value;
    }
    return limits;
}

unsigned JobsOption(const Args& args) {
    // Looked up by the long name, under which Args also files -j.
    if (const auto text = args.Value("--jobs")) {
        const auto value = ParseCount(*text, 1, 256);
        if (!value) {
            throw UsageError(args.Command(),
                             "-j: '" + *text + "' is not a number of threads from 1 to 256");
        }
        // The cast loses nothing, since the range check has held the value to 256.
        return static_cast<unsigned>(*value);
    }
    return UsableCpus();
}

std::uint64_t MemoryBudgetOption(const Args& args) {
    if (const auto text = args.Value("--max-memory")) {
        const auto value = ParseMemorySize(*text);
        if (!value) {
            throw UsageError(args.Command(),
                             "--max-memory: '" + *text + "' is not a size such as 512M or 2G");
        }
        return *value;
    }
    return DefaultMemoryBudget();
}

std::optional<std::string> OutputFolderOption(const Args& args) {
    auto folder = args.Value("--output");
    // "--output=" arrives as an empty value, which is not the same as no option; without this
    // check the caller would receive a folder with no name.
    if (folder && folder->empty()) {
        throw UsageError(args.Command(), "-o: the folder name is empty");
    }
    return folder;
}

vcl::TPictureFormat FormatOption(const Args& args, vcl::TPictureFormat fallback) {
    if (const auto text = args.Value("--format")) {
        // The name is checked before the need for a folder, so a bad format given without -o is
        // reported as a bad format.
        const auto format = ParseOutputFormat(*text);
        if (!format) {
            throw UsageError(args.Command(), "--format: '" + *text + "' is neither bmp nor png");
        }
        // A format of files that are not written would be ignored without a word.
        if (!args.Has("--output")) {
            throw UsageError(args.Command(), "--format goes with -o DIR, which writes the files");
        }
        return *format;
    }
    // The fallback is returned whether or not --output was given.
    return fallback;
}

}  // namespace hgm::cli
