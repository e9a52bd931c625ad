/*
 * Lets a decoder put its picture straight into a bitmap: Begin shapes the bitmap to the decoder's
 * layout, then rows are written in place through RowTarget or copied in by Rows.
 */
#include "codecs/bitmap_sink.h"

#include <cstring>

#include "vcl/exception.h"

namespace vcl {

void TBitmapSink::Begin(const TPictureFacts& facts, const TPictureLayout& layout) {
    facts_ = facts;
    switch (layout.Format) {
        case pfCustom:
            bitmap_.SetCustomFormat(layout.CustomBitCount, layout.Masks);
            break;
        case pfDevice:
            throw EInvalidGraphic("a decoder delivered device-dependent rows");
        default:
            bitmap_.SetPixelFormat(layout.Format);
            break;
    }
    if (PaletteCapacity(layout.Format) > 0) bitmap_.SetPaletteEntries(layout.Palette);
    bitmap_.SetColorsUsed(layout.ColorsUsed);
    bitmap_.SetSize(layout.Width, layout.Height);
    rowBytes_ = layout.RowBytes();
    // Rows copies rowBytes_ bytes into each scan line, so a longer layout row would run past its
    // end.
    if (rowBytes_ != bitmap_.RowBytes()) {
        throw EInvalidGraphic("a decoder's row layout does not match its bitmap");
    }
}

std::uint8_t* TBitmapSink::RowTarget(int y) {
    return bitmap_.ScanLine(y);
}

void TBitmapSink::Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) {
    for (int i = 0; i < count; ++i) {
        std::uint8_t* target = bitmap_.ScanLine(y + i);
        const std::uint8_t* source = first + stride * i;
        // A row already decoded in place needs no copy, and memcpy must not be given overlapping
        // memory.
        if (source != target) std::memcpy(target, source, rowBytes_);
    }
}

}  // namespace vcl
