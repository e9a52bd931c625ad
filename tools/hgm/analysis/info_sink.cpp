#include "analysis/info_sink.h"

#include "hgm/palette_usage.h"
#include "vcl/exception.h"
#include "vcl/pixel_format.h"

namespace hgm::cli {

// The description is made as TBitmapSink makes its bitmap, so that every text is the same.
void InfoSink::Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) {
    if (onStart_) onStart_(layout);
    facts_ = facts;
    switch (layout.Format) {
        case vcl::pfCustom:
            bitmap_.SetCustomFormat(layout.CustomBitCount, layout.Masks);
            break;
        case vcl::pfDevice:
            throw vcl::EInvalidGraphic("a decoder delivered device-dependent rows");
        default:
            bitmap_.SetPixelFormat(layout.Format);
            break;
    }
    if (vcl::PaletteCapacity(layout.Format) > 0) bitmap_.SetPaletteEntries(layout.Palette);
    bitmap_.SetColorsUsed(layout.ColorsUsed);
    bitmap_.SetSize(layout.Width, layout.Height);
    width_ = layout.Width;
    bits_ = layout.Format == vcl::pf1bit   ? 1
            : layout.Format == vcl::pf4bit ? 4
            : layout.Format == vcl::pf8bit ? 8
                                           : 0;
    if (countPalette_ && bits_ > 0) counts_.assign(std::size_t{1} << bits_, 0);
}

void InfoSink::Rows(int, int count, const std::uint8_t* first, std::ptrdiff_t stride) {
    if (counts_.empty()) return;
    for (int i = 0; i < count; ++i) AddPaletteIndices(first + stride * i, width_, bits_, counts_);
}

}  // namespace hgm::cli
