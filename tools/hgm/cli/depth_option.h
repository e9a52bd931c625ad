#pragma once
// --depth 8|16: whether an analysis command counts the stored samples of a deeper picture
// (hgm/deep_histogram.h), and how its records say at how many levels a picture was counted.
#include <optional>
#include <string>

#include "cli/args.h"
#include "hgm/deep_histogram.h"
#include "json_writer.h"

namespace hgm::cli {

inline const OptionSpec kDepthOption{"--depth", "", true};

// 8 (the default) or 16.
int DepthOption(const Args& args);

// The levels a channel was counted at (256 for a picture of 8 bits or fewer).
inline std::size_t LevelsOf(const std::optional<DeepLevels>& deep) {
    return deep ? deep->levels : 256;
}

// "levels" (and "depth_note" when a deeper picture was counted at 256 levels); nothing without
// --depth 16.
void WriteDepthJson(tools::JsonWriter& json, const std::optional<DeepLevels>& deep);
// "levels: 65536 (16-bit samples)", "levels: 256 (NOTE)" or "levels: 256"; empty without
// --depth 16.
std::string DepthLine(const std::optional<DeepLevels>& deep);

}  // namespace hgm::cli
