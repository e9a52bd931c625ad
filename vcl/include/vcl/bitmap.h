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
    // Resizing keeps what fits; new pixels are 0 (black; palette index 0 on palette formats).
    // Negative sizes are taken as 0. A size whose store would exceed 4 GiB (or whose row would
    // exceed 2^31 - 1 bytes) is refused with EOutOfMemory before anything is allocated.
    // Set the pixel format before the size: a later format change converts every pixel.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetSize(int width, int height);  // width first, then height
    bool Empty() const noexcept;          // width or height is 0

    TPixelFormat PixelFormat() const noexcept;
    // Converts the picture. To pf24bit every pixel keeps its colour as far as 24 bits hold it:
    // palette indices beyond the palette give black, 5- and 6-bit levels expand by bit
    // replication, the fourth byte of pf32bit is dropped, pfCustom fields scale exactly at 0 and
    // full. Into palette formats colours map to the nearest entry by squared distance (lowest index
    // on a tie), using the bitmap's palette when it fits the format and else the default one:
    //   pf1bit: black, white;
    //   pf4bit: black, maroon, green, olive, navy, purple, teal, grey (128), silver (192), red,
    //           lime, yellow, blue, fuchsia, aqua, white;
    //   pf8bit: a 6x6x6 cube at index 36r + 6g + b (levels 0, 51, ..., 255), then 40 greys
    //           (k * 255 / 41 rounded, k = 1..40).
    // Into pf15bit/pf16bit each level becomes the one whose expansion is nearest; pf32bit writes
    // 0 as its fourth byte. The palette survives a conversion to a format without one, so that
    // converting back restores the same indices. pfDevice <-> pf24bit and a format to itself copy
    // nothing. pfCustom cannot be chosen this way (use SetCustomFormat); asking for it, or for a
    // value outside TPixelFormat, raises EInvalidGraphic.
    void SetPixelFormat(TPixelFormat format);
    // Bits per pixel of the storage (pfDevice: 24; pfCustom: 16 or 32).
    int BitCount() const noexcept;
    // Colour masks for 16/32-bit formats (zero for the others).
    TBitFields BitFields() const noexcept;
    // Makes the bitmap a 16- or 32-bit one with these masks, keeping its size and colours; the
    // format becomes pf15bit, pf16bit or pf32bit when the masks are the standard ones, else
    // pfCustom. Each mask must be one run of bits (or 0) inside the pixel, and masks must not
    // overlap; otherwise EInvalidGraphic says which rule was broken and nothing changes.
    void SetCustomFormat(int bitCount, TBitFields masks);

    // The description's count of colour-table entries in use (biClrUsed). Setting a palette or a
    // palette format sets it to the palette's length; a loaded file keeps what the file declares.
    std::uint32_t ColorsUsed() const noexcept;
    void SetColorsUsed(std::uint32_t count);

    // Palette of a 1-, 4- or 8-bit bitmap (empty for the other formats). Setting one on a palette
    // format keeps the pixel indices; at most PaletteCapacity entries are kept. Setting one on
    // another format keeps it (up to 256 entries) for the next conversion into a palette format.
    std::vector<TPaletteEntry> PaletteEntries() const;
    void SetPaletteEntries(std::span<const TPaletteEntry> entries);
    // A palette handle owned by the bitmap, for GetPaletteEntries; null when there is no palette.
    // The object behind it lives as long as the bitmap (and counts as a live palette meanwhile).
    HPALETTE Palette() const;

    // The bitmap's own handle, owned by the bitmap and the same for its whole lifetime. Drawing
    // through a device context that has it selected writes this bitmap's pixels.
    HBITMAP Handle() const;

    std::size_t RowBytes() const noexcept;
    // Address of row y (0 = top). The const form shares the pixels; the other makes them the
    // bitmap's own first. Raises EInvalidGraphic when y is out of range. The address stays valid
    // until the bitmap is next resized, converted or written through another path.
    const std::uint8_t* ScanLine(int y) const;
    std::uint8_t* ScanLine(int y);

    // Becomes an independent copy of `source` in size, format, palette, description and pixels.
    // Costs O(1): the pixels are shared until either bitmap writes. Handles are not copied.
    void Assign(const TBitmap& source);

    TCanvas& Canvas();

    // The BMP file form. Every failure of the file methods names the file: LoadFromFile raises
    // EFOpenError for a file that cannot be opened, EOutOfMemory for a picture that cannot be
    // held and EInvalidGraphic for anything else; SaveToFile EInvalidGraphic for a picture the
    // form cannot hold and the stream errors for the file.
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
