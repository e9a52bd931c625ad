/*
 * Carries a layout's format, palette, colour count and size over to a bitmap.
 */
#include "analysis/picture_description.h"

#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/picture_sink.h"
#include "vcl/pixel_format.h"

namespace hgm::cli {

void DescribePicture(const vcl::TPictureLayout& layout, vcl::TBitmap& bitmap) {
    switch (layout.Format) {
        case vcl::pfCustom:
            bitmap.SetCustomFormat(layout.CustomBitCount, layout.Masks);
            break;
        case vcl::pfDevice:
            // Thrown before any setter runs, so the bitmap keeps what it held.
            throw vcl::EInvalidGraphic("a decoder delivered device-dependent rows");
        default:
            bitmap.SetPixelFormat(layout.Format);
            break;
    }
    // The layout's palette is ignored for a format that has no room for one.
    if (vcl::PaletteCapacity(layout.Format) > 0) bitmap.SetPaletteEntries(layout.Palette);
    bitmap.SetColorsUsed(layout.ColorsUsed);
    bitmap.SetSize(layout.Width, layout.Height);
}

}  // namespace hgm::cli
