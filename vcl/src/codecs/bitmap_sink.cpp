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
        if (source != target) std::memcpy(target, source, rowBytes_);
    }
}

}  // namespace vcl

namespace vcl {

void DeliverBitmap(const TBitmap& bitmap, const TPictureFacts& facts, TPictureSink& sink) {
    TPictureLayout layout;
    layout.Format = bitmap.PixelFormat();
    layout.Width = bitmap.Width();
    layout.Height = bitmap.Height();
    layout.Palette = bitmap.PaletteEntries();
    layout.ColorsUsed = bitmap.ColorsUsed();
    layout.CustomBitCount = bitmap.PixelFormat() == pfCustom ? bitmap.BitCount() : 0;
    layout.Masks = bitmap.BitFields();
    sink.Begin(facts, layout);
    if (layout.Height > 0 && layout.Width > 0) {
        const std::uint8_t* top = bitmap.ScanLine(0);
        const std::ptrdiff_t stride =
            layout.Height > 1 ? bitmap.ScanLine(1) - top : static_cast<std::ptrdiff_t>(0);
        sink.Rows(0, layout.Height, top, stride);
    }
    sink.End();
}

}  // namespace vcl

namespace vcl {

TPictureFacts FactsOfBitmap(TPictureFormat format, const TBitmap& bitmap) {
    TPictureFacts facts;
    facts.Format = format;
    facts.Width = bitmap.Width();
    facts.Height = bitmap.Height();
    const TPixelFormat pf = bitmap.PixelFormat();
    if (PaletteCapacity(pf) > 0) {
        facts.ColorType = TColorType::Palette;
        facts.BitsPerSample = BitsPerPixel(pf);
    } else if (pf == pf15bit || pf == pf16bit) {
        facts.BitsPerSample = 5;
    } else if (pf == pf32bit && format != TPictureFormat::Bmp) {
        facts.ColorType = TColorType::RgbAlpha;
        facts.Alpha = true;
    }
    return facts;
}

}  // namespace vcl
