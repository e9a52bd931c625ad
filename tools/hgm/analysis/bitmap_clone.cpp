/*
 * Copies a bitmap by giving the target the source's format, palette and size first, then its
 * pixels row by row.
 */
#include "analysis/bitmap_clone.h"

#include <cstring>

#include "vcl/bitmap.h"

namespace hgm::cli {

void CloneBitmap(const vcl::TBitmap& source, vcl::TBitmap& target) {
    const vcl::TPixelFormat format = source.PixelFormat();
    if (format == vcl::pfCustom) {
        target.SetCustomFormat(source.BitCount(), source.BitFields());
    } else {
        target.SetPixelFormat(format);
    }
    const auto palette = source.PaletteEntries();
    if (!palette.empty()) target.SetPaletteEntries(palette);
    if (format != vcl::pfDevice) target.SetColorsUsed(source.ColorsUsed());
    target.SetSize(source.Width(), source.Height());
    const std::size_t rowBytes = source.RowBytes();
    // An empty source has no rows to copy, but its format and palette have been carried over.
    if (source.Empty()) return;
    for (int y = 0; y < source.Height(); ++y) {
        // Copying the source's RowBytes relies on the target having the same format and width by
        // now.
        std::memcpy(target.ScanLine(y), source.ScanLine(y), rowBytes);
    }
}

}  // namespace hgm::cli
