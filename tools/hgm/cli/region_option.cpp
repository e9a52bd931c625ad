/*
 * Reads --crop and --mask into a PictureRegion and describes a region as JSON or as a line of
 * text. Either option may be absent and both may be given together. NoteOf gives no note when
 * neither is set, so a note that it returns has at least one part to print.
 */
#include "cli/region_option.h"

#include <memory>

#include "cli/usage_error.h"
#include "text/file_names.h"

namespace hgm::cli {

std::vector<OptionSpec> RegionOptionSpecs() {
    return {{"--crop", "", true}, {"--mask", "", true}};
}

PictureRegion RegionOption(const Args& args, const ReadSettings& read) {
    PictureRegion region;
    if (const auto text = args.Value("--crop")) {
        region.crop = ParseCropRect(*text);
        if (!region.crop) {
            throw UsageError(args.Command(),
                             "--crop: '" + *text + "' is not WxH+X+Y with W and H above 0");
        }
    }
    if (const auto file = args.Value("--mask")) {
        // Caught before FromFile runs, so that it is reported as a usage error and not as a failed
        // read.
        if (file->empty()) throw UsageError(args.Command(), "--mask: the file name is empty");
        // The mask is read under the same limits as the images, and copies of the region share the
        // one const mask.
        region.mask = std::make_shared<const RegionMask>(RegionMask::FromFile(*file, read.limits));
    }
    return region;
}

void RegionNote::WriteJson(tools::JsonWriter& json) const {
    json.Key("region").BeginObject();
    if (crop) json.Key("crop").String(*crop);
    if (mask) {
        json.Key("mask");
        json.String(*mask);
    }
    json.Key("pixels").Int(static_cast<std::int64_t>(pixels));
    json.EndObject();
}

std::string RegionNote::Text() const {
    std::string text = "region";
    if (crop) text += " " + *crop;
    // The comma appears only between two parts: a mask alone gives "region mask NAME: 12 pixels".
    if (mask) text += std::string(crop ? "," : "") + " mask " + TextName(*mask);
    return text + ": " + std::to_string(pixels) + " pixels";
}

std::optional<RegionNote> NoteOf(const PictureRegion& region, std::uint64_t pixels) {
    if (!region.crop && !region.mask) return std::nullopt;
    RegionNote note;
    if (region.crop) note.crop = CropRectText(*region.crop);
    if (region.mask) note.mask = region.mask->Name();
    note.pixels = pixels;
    return note;
}

}  // namespace hgm::cli
