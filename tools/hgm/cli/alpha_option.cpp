/*
 * Turns the --alpha text into a mode and words the pixel counts for JSON and plain-text records.
 * Both record functions take the same optional share and add nothing when it is empty, so a caller
 * can pass it on unchecked.
 */
#include "cli/alpha_option.h"

#include "cli/usage_error.h"

namespace hgm::cli {

AlphaMode AlphaOption(const Args& args) {
    const auto text = args.Value("--alpha");
    // An absent option and the word ignore give the same mode; an empty value, as in --alpha=,
    // falls through to the error.
    if (!text || *text == "ignore") return AlphaMode::Ignore;
    if (*text == "skip") return AlphaMode::Skip;
    if (*text == "channel") return AlphaMode::Channel;
    throw UsageError(args.Command(), "--alpha: '" + *text + "' is not ignore, skip or channel");
}

void WriteAlphaShareJson(tools::JsonWriter& json, const std::optional<AlphaShare>& share) {
    if (!share) return;
    json.Key("transparent_pixels").Int(static_cast<std::int64_t>(share->transparent));
    json.Key("translucent_pixels").Int(static_cast<std::int64_t>(share->translucent));
}

std::string AlphaShareLine(const std::optional<AlphaShare>& share,
                           std::optional<std::uint64_t> counted) {
    if (!share) return {};
    std::string line = "alpha: " + std::to_string(share->transparent) + " transparent, " +
                       std::to_string(share->translucent) + " translucent pixels";
    if (counted) line += "; " + std::to_string(*counted) + " pixels counted";
    return line + "\n";
}

}  // namespace hgm::cli
