/*
 * Turns the --depth value into 8 or 16 and phrases, for JSON and text records, how many levels a
 * picture was counted at; an empty optional makes both writers produce nothing.
 */
#include "cli/depth_option.h"

#include "cli/usage_error.h"

namespace hgm::cli {

int DepthOption(const Args& args) {
    const auto text = args.Value("--depth");
    if (!text || *text == "8") return 8;
    if (*text == "16") return 16;
    throw UsageError(args.Command(), "--depth: '" + *text + "' is not 8 or 16");
}

void WriteDepthJson(tools::JsonWriter& json, const std::optional<DeepLevels>& deep) {
    if (!deep) return;
    json.Key("levels").Int(static_cast<std::int64_t>(deep->levels));
    if (!deep->note.empty()) json.Key("depth_note").String(deep->note);
}

std::string DepthLine(const std::optional<DeepLevels>& deep) {
    if (!deep) return {};
    std::string line = "levels: " + std::to_string(deep->levels);
    // The sample width wins over the note: with 16 bits the line ends in "(16-bit samples)" even
    // when a note is set.
    if (deep->bits > 8) {
        line += " (" + std::to_string(deep->bits) + "-bit samples)";
    } else if (!deep->note.empty()) {
        line += " (" + deep->note + ")";
    }
    return line + "\n";
}

}  // namespace hgm::cli
