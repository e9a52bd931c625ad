#pragma once
// --alpha ignore|skip|channel: what an analysis command does with alpha, and how its records say
// how many pixels are transparent.
#include <cstdint>
#include <optional>
#include <string>

#include "cli/args.h"
#include "hgm/alpha_share.h"
#include "json_writer.h"

namespace hgm::cli {

inline const OptionSpec kAlphaOption{"--alpha", "", true};

// The mode the option names (default ignore).
AlphaMode AlphaOption(const Args& args);

// A picture's transparent and translucent pixels as a record shows them: the JSON keys
// "transparent_pixels" and "translucent_pixels" (nothing without alpha) ...
void WriteAlphaShareJson(tools::JsonWriter& json, const std::optional<AlphaShare>& share);
// ... and one line of text, "alpha: 3 transparent, 1 translucent pixels" (empty without alpha),
// ending "; 12 pixels counted" when the transparent ones were skipped.
std::string AlphaShareLine(const std::optional<AlphaShare>& share,
                           std::optional<std::uint64_t> counted = std::nullopt);

}  // namespace hgm::cli
