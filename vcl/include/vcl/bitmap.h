#pragma once
// TBitmap: a raster bitmap with a pixel format, an optional palette, row access, a drawing canvas
// and the BMP file form. Copies made with Assign share the pixels until either side writes.
//
// A new bitmap is empty and device-dependent (pfDevice). Every other format is device-independent
// and carries a description (bit count and colour-table entries in use) that GetObject reports.
// Rows are padded to 4 bytes, row 0 is the top row, and each row is laid out as its BMP row is.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "vcl/color.h"
#include "vcl/gdi.h"
#include "vcl/palette.h"
#include "vcl/pixel_format.h"

namespace vcl {

class TCanvas;
class TStream;
struct BitmapImage;  // the shared pixel store (internal)

// Colour masks of a 16- or 32-bit bitmap.
struct TBitFields {
    std::uint32_t Red = 0;
    std::uint32_t Green = 0;
    std::uint32_t Blue = 0;
    friend constexpr bool operator==(const TBitFields&, const TBitFields&) = default;
};

class TBitmap {
public:
    TBitmap();
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const noexcept;
    int Height() const noexcept;
    // Resizing keeps what fits; new pixels are black (palette index 0 on palette formats).
    // Negative sizes are taken as 0.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetSize(int width, int height);  // width first, then height
    bool Empty() const noexcept;          // width or height is 0

    TPixelFormat PixelFormat() const noexcept;
    // Converts the picture. To pf24bit every pixel keeps its colour as far as 24 bits hold it;
    // into palette formats colours map to the nearest entry (a default palette when none is set).
    // pfCustom cannot be chosen this way (use SetCustomFormat); asking for it raises EInvalidGraphic.
    void SetPixelFormat(TPixelFormat format);
    // Bits per pixel of the storage (pfDevice: 24; pfCustom: 16 or 32).
    int BitCount() const noexcept;
    // Colour masks for 16/32-bit formats (zero for the others).
    TBitFields BitFields() const noexcept;
    // Makes the bitmap a 16- or 32-bit one with these masks, keeping its size and colours; the
    // format becomes pf15bit, pf16bit or pf32bit when the masks are the standard ones, else pfCustom.
    void SetCustomFormat(int bitCount, TBitFields masks);

    // The description's count of colour-table entries in use (biClrUsed). Setting a palette or a
    // palette format sets it to the palette's length; a loaded file keeps what the file declares.
    std::uint32_t ColorsUsed() const noexcept;
    void SetColorsUsed(std::uint32_t count);

    // Palette of a 1-, 4- or 8-bit bitmap (empty for the other formats). Setting one on a palette
    // format keeps the pixel indices; at most PaletteCapacity entries are kept.
    std::vector<TPaletteEntry> PaletteEntries() const;
    void SetPaletteEntries(std::span<const TPaletteEntry> entries);
    // A palette handle owned by the bitmap, for GetPaletteEntries; null when there is no palette.
    HPALETTE Palette() const;

    // The bitmap's own handle, owned by the bitmap and the same for its whole lifetime.
    HBITMAP Handle() const;

    std::size_t RowBytes() const noexcept;
    // Address of row y (0 = top). The const form shares the pixels; the other makes them the
    // bitmap's own first. Raises EInvalidGraphic when y is out of range.
    const std::uint8_t* ScanLine(int y) const;
    std::uint8_t* ScanLine(int y);

    // Becomes an independent copy of `source` in size, format, palette, description and pixels.
    void Assign(const TBitmap& source);

    TCanvas& Canvas();

    // The BMP file form.
    void SaveToStream(TStream& stream) const;
    void LoadFromStream(TStream& stream);
    void SaveToFile(const std::string& path) const;
    void LoadFromFile(const std::string& path);

    // Internal: the store behind the handle, for the toolkit's own code.
    BitmapImage& Image() const noexcept { return *image_; }

private:
    std::unique_ptr<BitmapImage> image_;
    std::unique_ptr<TCanvas> canvas_;
};

}  // namespace vcl
