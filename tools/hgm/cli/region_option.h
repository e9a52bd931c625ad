#pragma once
// --crop WxH+X+Y and --mask FILE: the part of each picture an analysis command counts, and how
// its records say so.
#include <optional>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/picture_io.h"
#include "hgm/picture_region.h"
#include "json_writer.h"

namespace hgm::cli {

// The options' specs, for Args.
std::vector<OptionSpec> RegionOptionSpecs();

// The region the options name (empty: the whole picture). The mask is read here, once for the
// batch; one that cannot be read raises as an image that cannot be read does.
PictureRegion RegionOption(const Args& args, const ReadSettings& read);

// What a record says of the region: its crop, its mask's file and the pixels counted, as the
// JSON object "region" (nothing for the whole picture).
struct RegionNote {
    std::optional<std::string> crop;
    std::optional<std::string> mask;
    std::uint64_t pixels = 0;

    void WriteJson(tools::JsonWriter& json) const;
    // "region 30x20+4+5, mask m.png: 412 pixels"
    std::string Text() const;
};
std::optional<RegionNote> NoteOf(const PictureRegion& region, std::uint64_t pixels);

}  // namespace hgm::cli
