/*
 * Describes a picture in words and facts, with the use of its palette, while keeping none of its
 * pixels. A sink copies the decoder's layout into a bitmap that serves as a description, counts
 * palette indices and alpha as the rows pass, and makes the texts from these after the last row. A
 * bitmap already decoded takes a shorter way: its indices are counted directly, and the same
 * helper writes the texts. The stream, byte and file functions differ in where the sink's rows
 * come from.
 */
#include "hgm/picture_info.h"

#include <utility>

#include "hgm/histogram.h"
#include "hgm/palette_usage.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/palette.h"
#include "vcl/pixel_format.h"

namespace hgm {
namespace {

bool IsPaletteFormat(vcl::TPixelFormat format) noexcept {
    return format == vcl::pf1bit || format == vcl::pf4bit || format == vcl::pf8bit;
}

// Every palette entry of `bitmap` with the pixels `counts` gives it (as CountPaletteIndices).
std::vector<PaletteEntryUse> PaletteWithUse(const vcl::TBitmap& bitmap,
                                            const std::vector<std::uint64_t>& counts) {
    // The list follows the palette and not the counts, so unused entries appear with 0. A 4-bit
    // picture with a palette of 10 entries yields 10 items, though there are 16 counts.
    const auto entries = bitmap.PaletteEntries();
    std::vector<PaletteEntryUse> palette;
    palette.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const vcl::TColor c = vcl::ToColor(entries[i]);
        // Packed as 0xRRGGBB, with red on top. An entry beyond the end of the counts gets 0
        // instead of a read past the table.
        palette.push_back({static_cast<int>(i),
                           (std::uint32_t{vcl::GetRValue(c)} << 16) |
                               (std::uint32_t{vcl::GetGValue(c)} << 8) | vcl::GetBValue(c),
                           i < counts.size() ? counts[i] : 0});
    }
    return palette;
}

// GetBMPInfo's texts about `bitmap` (decoded, or a description), and its palette when counted.
PictureInfo Described(const vcl::TBitmap& bitmap, vcl::TPictureFacts facts,
                      std::vector<std::string> warnings, const std::vector<std::uint64_t>* counts,
                      vcl::TBitmap* sheet) {
    PictureInfo info;
    info.facts = std::move(facts);
    info.warnings = std::move(warnings);
    // An analyser of its own per call: components belong to one thread at a time.
    THistoGram analyser(nullptr);
    vcl::TBitmap ownSheet;
    // The call needs a sheet to work on; a caller who wants none gets a local one that is thrown
    // away.
    analyser.GetBMPInfo(bitmap, sheet != nullptr ? *sheet : ownSheet, info.paletteText,
                        info.pixelText, info.byteText, info.bitText);
    // The number of entries is set when there is a palette text to go with it; otherwise it keeps
    // its default.
    if (!info.paletteText.empty()) info.paletteEntries = static_cast<int>(bitmap.ColorsUsed());
    if (counts != nullptr && IsPaletteFormat(bitmap.PixelFormat())) {
        info.palette = PaletteWithUse(bitmap, *counts);
    }
    return info;
}

}  // namespace

void DescribePicture(const vcl::TPictureLayout& layout, vcl::TBitmap& bitmap) {
    // Carries over format, palette, colours used and size, but no rows. A custom format needs its
    // bit count and masks as well, so it cannot go through the plain setter.
    switch (layout.Format) {
        case vcl::pfCustom:
            bitmap.SetCustomFormat(layout.CustomBitCount, layout.Masks);
            break;
        case vcl::pfDevice:
            throw vcl::EInvalidGraphic("a decoder delivered device-dependent rows");
        default:
            bitmap.SetPixelFormat(layout.Format);
            break;
    }
    if (vcl::PaletteCapacity(layout.Format) > 0) bitmap.SetPaletteEntries(layout.Palette);
    bitmap.SetColorsUsed(layout.ColorsUsed);
    bitmap.SetSize(layout.Width, layout.Height);
}

DescriptionSink::DescriptionSink(bool countPalette,
                                 std::function<void(const vcl::TPictureLayout&)> onStart)
    : countPalette_(countPalette), onStart_(std::move(onStart)) {}

void DescriptionSink::Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) {
    // Called before anything is stored, so a callback that throws stops the work before the
    // description is built.
    if (onStart_) onStart_(layout);
    facts_ = facts;
    DescribePicture(layout, description_);
    width_ = layout.Width;
    // Zero bits stand for a picture without a palette.
    bits_ = IsPaletteFormat(layout.Format) ? vcl::BitsPerPixel(layout.Format) : 0;
    // One counter for each possible index, 16 for 4 bits, so that no index in a row can fall
    // outside. Left empty, the table tells Rows that there is nothing to count.
    if (countPalette_ && bits_ > 0) counts_.assign(std::size_t{1} << bits_, 0);
    alpha_.Begin(facts, layout);
}

void DescriptionSink::Rows(int, int count, const std::uint8_t* first, std::ptrdiff_t stride) {
    // Alpha is offered for every picture, before the early return for those without palette
    // counts.
    for (int i = 0; i < count; ++i) alpha_.AddRow(first + stride * i, 0, width_);
    if (counts_.empty()) return;
    for (int i = 0; i < count; ++i) AddPaletteIndices(first + stride * i, width_, bits_, counts_);
}

PictureInfo DescriptionSink::Info(vcl::TBitmap* sheet) const {
    // Half a picture would give counts that look valid, so nothing is described until the last row
    // has been seen.
    if (!complete_) {
        throw vcl::EInvalidGraphic("the decoder stopped before the picture was complete");
    }
    PictureInfo info =
        Described(description_, facts_, warnings_, countPalette_ ? &counts_ : nullptr, sheet);
    info.alpha = alpha_.Share();
    return info;
}

PictureInfo DescribeStream(vcl::TStream& stream, const std::string& name,
                           const vcl::TImageLimits& limits,
                           const std::function<void(const vcl::TPictureLayout&)>& onStart) {
    DescriptionSink sink(true, onStart);
    try {
        vcl::DecodePicture(stream, sink, limits);
        // The description is made inside the try, so the refusal of an incomplete picture also
        // names its source.
        return sink.Info();
    } catch (vcl::Exception& e) {
        e.SetFileName(name);
        throw;
    }
}

PictureInfo DescribeBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                          const vcl::TImageLimits& limits) {
    vcl::TBytesStream stream(bytes);
    return DescribeStream(stream, name, limits);
}

PictureInfo DescribeFile(const std::string& path, const vcl::TImageLimits& limits) {
    DescriptionSink sink;
    vcl::DecodePictureFile(path, sink, limits);
    try {
        return sink.Info();
    } catch (vcl::Exception& e) {
        e.SetFileName(path);
        throw;
    }
}

PictureInfo DescribeBitmap(const vcl::TBitmap& bitmap, vcl::TPictureReport report) {
    // For a bitmap without a palette format this is empty, and Described then leaves the palette
    // list out.
    const std::vector<std::uint64_t> counts = CountPaletteIndices(bitmap);
    return Described(bitmap, std::move(report.Facts), std::move(report.Warnings), &counts, nullptr);
}

}  // namespace hgm
