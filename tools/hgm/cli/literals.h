#pragma once
// Parsing of the values given on the command line: colours, sizes, counts and output formats.
// Each returns nullopt for a malformed value; the caller turns that into a usage error.
#include <cstdint>
#include <optional>
#include <string_view>

#include "vcl/color.h"
#include "vcl/picture_file.h"

namespace hgm::cli {

// "#RRGGBB" (as on the web) or a colour literal "$00BBGGRR" of one to eight hex digits.
std::optional<vcl::TColor> ParseColor(std::string_view text);

struct ImageSize {
    int width = 0;
    int height = 0;
};
// "WxH" with both sides whole numbers from 1 to 2^31 - 1 ("X" is accepted too).
std::optional<ImageSize> ParseSize(std::string_view text);

// A decimal whole number within [min, max], digits only.
std::optional<std::uint64_t> ParseCount(std::string_view text, std::uint64_t min,
                                        std::uint64_t max);

// "bmp" or "png", any case.
std::optional<vcl::TPictureFormat> ParseOutputFormat(std::string_view text);
// The writable format that a file name's extension names (".bmp" or ".png", any case).
std::optional<vcl::TPictureFormat> OutputFormatOfPath(std::string_view path);
const char* ExtensionOf(vcl::TPictureFormat format) noexcept;  // "bmp" or "png"

}  // namespace hgm::cli
