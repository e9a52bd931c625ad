#pragma once
// BitmapImage: the store behind a TBitmap or a device-context bitmap. Its pixel rows live in a
// PixelBlock that Assign shares; a block is written only by the one image that holds it alone,
// so every writer calls MakeUnique (or MutableRow, which does) first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "graphics/pixel_convert.h"
#include "vcl/bitmap.h"
#include "vcl/geometry.h"

namespace vcl {

// The largest pixel store one bitmap may have (so that its size fits biSizeImage): a size beyond
// it is refused with EOutOfMemory before anything is allocated.
inline constexpr std::size_t kMaxBitmapBytes = (std::size_t{1} << 32) - 1;

// Zero-filled pixel rows (calloc, so that large blocks come from fresh zero pages).
class PixelBlock {
  public:
    explicit PixelBlock(std::size_t bytes);  // raises EOutOfMemory
    std::uint8_t* Data() noexcept { return data_.get(); }
    const std::uint8_t* Data() const noexcept { return data_.get(); }
    std::size_t Size() const noexcept { return size_; }

  private:
    struct Free {
        void operator()(std::uint8_t* p) const noexcept { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Free> data_;
    std::size_t size_;
};

struct BitmapImage {
    int Width = 0;
    int Height = 0;
    TPixelFormat Format = pfDevice;
    int BitCount = 24;
    TBitFields Masks;
    // The colour table. Kept across conversions to formats without one, so that converting back
    // finds the same entries; reported only while the format is a palette format.
    std::vector<TPaletteEntry> Palette;
    std::uint32_t ColorsUsed = 0;
    std::size_t RowBytes = 0;
    std::shared_ptr<PixelBlock> Pixels;  // null only while Height is 0

    // The handles of a TBitmap's own image; not copied by AssignFrom.
    GdiObject* Handle = nullptr;
    GdiObject* PaletteHandle = nullptr;

    BitmapImage() = default;
    BitmapImage(const BitmapImage&) = delete;
    BitmapImage& operator=(const BitmapImage&) = delete;

    PixelLayout Layout() const noexcept { return {Format, BitCount, Masks, Palette}; }
    bool HasPaletteFormat() const noexcept { return PaletteCapacity(Format) > 0; }

    const std::uint8_t* Row(int y) const noexcept {
        return Pixels->Data() + static_cast<std::size_t>(y) * RowBytes;
    }
    // The row of a store that MakeUnique has made this image's own.
    std::uint8_t* OwnRow(int y) noexcept {
        return Pixels->Data() + static_cast<std::size_t>(y) * RowBytes;
    }
    // Gives this image a block of its own if it shares one (copy-on-write).
    void MakeUnique();

    // Takes size, format, palette, description and (shared) pixels of `other`.
    void AssignFrom(const BitmapImage& other);
    // Keeps what fits; new pixels are 0. Negative sizes are taken as 0.
    void Resize(int width, int height);
    // Converts every pixel into the given layout; `palette` becomes the colour table.
    void Convert(TPixelFormat format, int bitCount, TBitFields masks,
                 std::vector<TPaletteEntry> palette);
    // Changes the layout without touching the bytes (formats that store alike).
    void Relabel(TPixelFormat format) noexcept { Format = format; }
};

// Bytes of a width x height store at this bit count, or EOutOfMemory naming the size.
std::size_t CheckedBitmapBytes(int bitCount, int width, int height);

// True when raw pixel values of `a` mean the same colours in `b`.
bool SameLayout(const BitmapImage& a, const BitmapImage& b) noexcept;

// Drawing on a store, clipped to it; colours are rendered as the nearest the format holds.
void FillImageRect(BitmapImage& image, TRect rect, TColor color);
// The same for edges computed in 64 bits (a pixel at INT_MAX has its right edge beyond int);
// clamping them to int loses no pixel, as no store reaches that far.
void FillImageRect(BitmapImage& image, std::int64_t left, std::int64_t top, std::int64_t right,
                   std::int64_t bottom, TColor color);
void SetImagePixel(BitmapImage& image, int x, int y, TColor color);
// The colour of a pixel, or 0xFFFFFFFF outside the image.
TColor ImagePixel(const BitmapImage& image, int x, int y);
// Copies a width x height block, clipped on both sides, converting when the layouts differ.
void CopyImageRect(BitmapImage& dst, int dstX, int dstY, const BitmapImage& src, int srcX, int srcY,
                   int width, int height);

}  // namespace vcl
