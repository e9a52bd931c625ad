#include "vcl/bgr_rows.h"

#include <algorithm>
#include <cstring>

#include "graphics/pixel_convert.h"

namespace vcl {

// The layout a TBitmapSink gives its bitmap for these rows: standard masks for the standard
// formats, the file's for pfCustom, the palette cut to the format's capacity.
TBgrRows::TBgrRows(const TPictureLayout& layout) : width_(layout.Width) {
    if (layout.Format == pf24bit || layout.Format == pfDevice) return;
    const auto capacity = static_cast<std::size_t>(PaletteCapacity(layout.Format));
    if (capacity > 0) {
        palette_.assign(layout.Palette.begin(),
                        layout.Palette.begin() +
                            static_cast<std::ptrdiff_t>(std::min(capacity, layout.Palette.size())));
    }
    const TBitFields masks =
        layout.Format == pfCustom ? layout.Masks : StandardMasks(layout.Format);
    decoder_ = std::make_unique<RowDecoder>(
        PixelLayout{layout.Format, layout.BitCount(), masks, palette_});
}

TBgrRows::~TBgrRows() = default;

void TBgrRows::Convert(const std::uint8_t* row, std::uint8_t* bgr) const noexcept {
    if (decoder_) {
        decoder_->Decode(row, 0, width_, bgr);
    } else {
        std::memcpy(bgr, row, static_cast<std::size_t>(width_) * 3);
    }
}

}  // namespace vcl
