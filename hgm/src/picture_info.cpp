#include "hgm/picture_info.h"

#include <utility>

#include "hgm/histogram.h"
#include "hgm/palette_usage.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/palette.h"
#include "vcl/pixel_format.h"

namespace hgm {
namespace {

bool IsPaletteFormat(vcl::TPixelFormat format) noexcept {
    return format == vcl::pf1bit || format == vcl::pf4bit || format == vcl::pf8bit;
}

std::vector<PaletteEntryUse> PaletteWithUse(const vcl::TBitmap& bitmap) {
    const auto entries = bitmap.PaletteEntries();
    const auto counts = CountPaletteIndices(bitmap);
    std::vector<PaletteEntryUse> palette;
    palette.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const vcl::TColor c = vcl::ToColor(entries[i]);
        palette.push_back({static_cast<int>(i),
                           (std::uint32_t{vcl::GetRValue(c)} << 16) |
                               (std::uint32_t{vcl::GetGValue(c)} << 8) | vcl::GetBValue(c),
                           i < counts.size() ? counts[i] : 0});
    }
    return palette;
}

}  // namespace

PictureInfo DescribeBitmap(const vcl::TBitmap& bitmap, vcl::TPictureReport report) {
    PictureInfo info;
    info.facts = std::move(report.Facts);
    info.warnings = std::move(report.Warnings);
    // An analyser of its own per call: components belong to one thread at a time.
    THistoGram analyser(nullptr);
    vcl::TBitmap sheet;
    analyser.GetBMPInfo(bitmap, sheet, info.paletteText, info.pixelText, info.byteText,
                        info.bitText);
    if (!info.paletteText.empty()) info.paletteEntries = static_cast<int>(bitmap.ColorsUsed());
    if (IsPaletteFormat(bitmap.PixelFormat())) info.palette = PaletteWithUse(bitmap);
    return info;
}

PictureInfo DescribeFile(const std::string& path, const vcl::TImageLimits& limits) {
    vcl::TBitmap bitmap;
    vcl::TPictureReport report = vcl::LoadPictureFromFile(path, bitmap, limits);
    try {
        return DescribeBitmap(bitmap, std::move(report));
    } catch (vcl::Exception& e) {
        e.SetFileName(path);
        throw;
    }
}

}  // namespace hgm
