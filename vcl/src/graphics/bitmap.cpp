/*
 * Gives callers a bitmap object over a BitmapImage: the methods check their arguments, throw
 * EInvalidGraphic for bad ones and pass the work to image_. Assign lets two bitmaps share one
 * pixel store, and the writable ScanLine separates them before it hands out a row. SetPixelFormat
 * and SetCustomFormat re-encode the rows, except where the stored bytes already suit the new
 * format. The image is registered on construction and released on destruction, after the canvas
 * that uses its handle.
 */
#include "vcl/bitmap.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "graphics/bitmap_image.h"
#include "graphics/gdi_objects.h"
#include "vcl/canvas.h"
#include "vcl/exception.h"

namespace vcl {
namespace {

// pfDevice and pf24bit hold the same BGR888 rows.
bool StoresBgr(const BitmapImage& image) noexcept {
    return image.BitCount == 24 && image.Format != pfCustom;
}

std::string Hex(std::uint32_t value) {
    // The longest result is "$FFFFFFFF", nine characters and the terminator, so the buffer is
    // large enough.
    char text[16];
    std::snprintf(text, sizeof text, "$%X", value);
    return text;
}

}  // namespace

TBitmap::TBitmap() : image_(std::make_unique<BitmapImage>()) {
    RegisterBitmapObjects(*image_);
}

TBitmap::~TBitmap() {
    canvas_.reset();  // its device context holds this bitmap's handle
    ReleaseBitmapObjects(*image_);
}

int TBitmap::Width() const noexcept {
    return image_->Width;
}
int TBitmap::Height() const noexcept {
    return image_->Height;
}
void TBitmap::SetWidth(int width) {
    image_->Resize(width, image_->Height);
}
void TBitmap::SetHeight(int height) {
    image_->Resize(image_->Width, height);
}
void TBitmap::SetSize(int width, int height) {
    SetWidth(width);
    SetHeight(height);
}
bool TBitmap::Empty() const noexcept {
    return image_->Width == 0 || image_->Height == 0;
}

TPixelFormat TBitmap::PixelFormat() const noexcept {
    return image_->Format;
}

// Accepts the formats whose masks are known beforehand. An equal format returns early and leaves
// pixels, palette and ColorsUsed alone.
void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (!IsValidPixelFormat(format)) {
        throw EInvalidGraphic("pixel format value " + std::to_string(static_cast<int>(format)) +
                              " is not a member of TPixelFormat");
    }
    if (format == pfCustom) {
        throw EInvalidGraphic(
            "pfCustom cannot be set as a pixel format; use SetCustomFormat with its colour masks");
    }
    BitmapImage& image = *image_;
    if (format == image.Format) return;
    // Both formats store the same bytes, so only the label changes and the pixel store can stay
    // shared.
    if (StoresBgr(image) && (format == pf24bit || format == pfDevice)) {
        image.Relabel(format);
        image.ColorsUsed = 0;
        return;
    }
    std::vector<TPaletteEntry> palette = image.Palette;
    // A capacity of 0 means that the format has no palette. An existing palette is kept if it
    // fits: 16 entries survive a change from pf4bit to pf8bit, but 256 entries are too many for
    // pf4bit and the default palette replaces them.
    const auto capacity = static_cast<std::size_t>(PaletteCapacity(format));
    if (capacity > 0 && (palette.empty() || palette.size() > capacity))
        palette = DefaultPalette(format);
    // Counted before the call below moves the palette away.
    const std::size_t entries = capacity > 0 ? palette.size() : 0;
    image.Convert(format, BitsPerPixel(format), StandardMasks(format), std::move(palette));
    image.ColorsUsed = static_cast<std::uint32_t>(entries);
}

int TBitmap::BitCount() const noexcept {
    return image_->BitCount;
}
TBitFields TBitmap::BitFields() const noexcept {
    return image_->Masks;
}

// CheckMasks returns the reason for a refusal, or null if the masks can be used. The palette is
// carried along, though the new format does not use it.
void TBitmap::SetCustomFormat(int bitCount, TBitFields masks) {
    if (const char* reason = CheckMasks(bitCount, masks)) {
        throw EInvalidGraphic("cannot make a " + std::to_string(bitCount) +
                              "-bit bitmap with colour masks red " + Hex(masks.Red) + ", green " +
                              Hex(masks.Green) + ", blue " + Hex(masks.Blue) + ": " + reason);
    }
    // Masks equal to a standard format's take that format, so code that tests for pf32bit, for
    // example, also recognises bitmaps set up through masks. Anything else stays pfCustom.
    TPixelFormat format = pfCustom;
    for (const TPixelFormat standard : {pf15bit, pf16bit, pf32bit}) {
        if (BitsPerPixel(standard) == bitCount && StandardMasks(standard) == masks)
            format = standard;
    }
    BitmapImage& image = *image_;
    if (image.Format == format && image.BitCount == bitCount && image.Masks == masks) return;
    image.Convert(format, bitCount, masks, image.Palette);
    image.ColorsUsed = 0;
}

std::uint32_t TBitmap::ColorsUsed() const noexcept {
    return image_->ColorsUsed;
}
void TBitmap::SetColorsUsed(std::uint32_t count) {
    image_->ColorsUsed = count;
}

// The image may hold a palette in a format without one, for a later conversion; callers do not see
// it here.
std::vector<TPaletteEntry> TBitmap::PaletteEntries() const {
    if (!image_->HasPaletteFormat()) return {};
    return image_->Palette;
}

// Pixels keep their indices, so their colours change with the entries. Entries beyond the capacity
// are dropped: of 300 given to a pf8bit bitmap, the first 256 stay. In a format without a palette
// they wait until SetPixelFormat can use them.
void TBitmap::SetPaletteEntries(std::span<const TPaletteEntry> entries) {
    BitmapImage& image = *image_;
    const std::size_t capacity = image.HasPaletteFormat()
                                     ? static_cast<std::size_t>(PaletteCapacity(image.Format))
                                     : std::size_t{256};
    const auto kept = entries.first(std::min(capacity, entries.size()));
    image.Palette.assign(kept.begin(), kept.end());
    if (image.HasPaletteFormat())
        image.ColorsUsed = static_cast<std::uint32_t>(image.Palette.size());
}

HPALETTE TBitmap::Palette() const {
    return image_->HasPaletteFormat() && !image_->Palette.empty() ? image_->PaletteHandle : nullptr;
}

HBITMAP TBitmap::Handle() const {
    return image_->Handle;
}

std::size_t TBitmap::RowBytes() const noexcept {
    return image_->RowBytes;
}

namespace {
void CheckRow(const BitmapImage& image, int y) {
    if (y >= 0 && y < image.Height) return;
    // Handled apart, because the general message would give the range as 0..-1.
    if (image.Height == 0) {
        throw EInvalidGraphic("scan line index " + std::to_string(y) +
                              " out of range: the bitmap has no rows");
    }
    throw EInvalidGraphic("scan line index " + std::to_string(y) + " out of range 0.." +
                          std::to_string(image.Height - 1));
}
}  // namespace

const std::uint8_t* TBitmap::ScanLine(int y) const {
    CheckRow(*image_, y);
    return image_->Row(y);
}

// The store is made unshared first, so writing through the pointer does not show in other bitmaps.
// Fetch the pointer again after a resize, a format change or an Assign in either direction: the
// store may have been replaced or be shared once more.
std::uint8_t* TBitmap::ScanLine(int y) {
    CheckRow(*image_, y);
    image_->MakeUnique();
    return image_->OwnRow(y);
}

// No pixels are copied here; that waits until one of the two bitmaps is written to.
void TBitmap::Assign(const TBitmap& source) {
    image_->AssignFrom(*source.image_);
}

TCanvas& TBitmap::Canvas() {
    // Made on first use and then kept, so later calls return the same canvas.
    if (!canvas_) canvas_ = std::make_unique<TCanvas>(*this);
    return *canvas_;
}

}  // namespace vcl
