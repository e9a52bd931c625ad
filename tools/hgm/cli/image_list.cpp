#include "cli/image_list.h"

#include <algorithm>
#include <string_view>

#include "cli/standard_input.h"
#include "cli/usage_error.h"

namespace hgm::cli {
namespace {

// A list of names is text, not a picture: a generous bound that no real list reaches.
constexpr std::uint64_t kMaxListBytes = std::uint64_t{1} << 30;

std::string ReadList(const std::string& path) {
    const auto bytes =
        path == "-" ? ReadStandardInput(kMaxListBytes) : ReadWholeFile(path, kMaxListBytes);
    return {bytes.begin(), bytes.end()};
}

std::vector<std::string> SplitList(std::string_view text, char separator) {
    std::vector<std::string> names;
    while (!text.empty()) {
        const auto end = text.find(separator);
        std::string_view name = text.substr(0, end);
        // A list written on Windows ends its lines in CR LF.
        if (separator == '\n' && !name.empty() && name.back() == '\r') name.remove_suffix(1);
        if (!name.empty()) names.emplace_back(name);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return names;
}

}  // namespace

std::vector<std::string> ImageArguments(const Args& args) {
    std::vector<std::string> images = args.Positional();
    const auto list = args.Value("--files-from");
    if (args.Has("--null") && !list) {
        throw UsageError(args.Command(), "--null applies to --files-from, which is missing");
    }
    if (!list && images.empty()) throw UsageError(args.Command(), "missing IMAGE");
    if (list) {
        if (list->empty()) throw UsageError(args.Command(), "--files-from: the name is empty");
        const std::string text = ReadList(*list);  // a list that cannot be read is a file error
        const auto names = SplitList(text, args.Has("--null") ? '\0' : '\n');
        images.insert(images.end(), names.begin(), names.end());
    }
    const auto readers = std::count(images.begin(), images.end(), "-") + (list == "-" ? 1 : 0);
    if (readers > 1) {
        throw UsageError(args.Command(),
                         "standard input can be read once: name '-' once, as an image or as "
                         "the list of --files-from");
    }
    return images;
}

}  // namespace hgm::cli
