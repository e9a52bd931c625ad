#pragma once
// DescribeFile: what a picture file holds, the four texts GetBMPInfo gives for its decoded
// bitmap, and its palette with how many pixels use each entry: the plain API's companion to
// AnalyzeFile for applications that describe files rather than count their colours.
//
// Failures are those of AnalyzeFile: vcl::EInvalidGraphic naming the file ("FILE: reason").
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vcl/image_limits.h"
#include "vcl/picture_file.h"
#include "vcl/picture_sink.h"

namespace vcl {
class TBitmap;
}

namespace hgm {

struct PaletteEntryUse {
    int index = 0;
    std::uint32_t rgb = 0;  // 0xRRGGBB
    std::uint64_t pixels = 0;
};

struct PictureInfo {
    vcl::TPictureFacts facts;           // what the file holds
    std::vector<std::string> warnings;  // faults the decoder repaired, in the order met
    // GetBMPInfo's texts, verbatim: "N Palettes" (empty without a palette), "WxH Pixels",
    // "N Bytes" (the size as a BMP), "N BitsPerPixel".
    std::string paletteText, pixelText, byteText, bitText;
    std::optional<int> paletteEntries;     // the count the palette text states
    std::vector<PaletteEntryUse> palette;  // every entry of a palette bitmap; empty otherwise
};

PictureInfo DescribeFile(const std::string& path, const vcl::TImageLimits& limits = {});

// The same for a bitmap already decoded, with what reading it reported.
PictureInfo DescribeBitmap(const vcl::TBitmap& bitmap, vcl::TPictureReport report);

}  // namespace hgm
