#include "hgm/bmp_info.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "vcl/bmp.h"
#include "vcl/canvas.h"
#include "vcl/gdi.h"
#include "vcl/geometry.h"
#include "vcl/palette.h"

namespace hgm {

namespace {

constexpr int kSheetWidth = 260;
constexpr int kSheetHeight = 200;
constexpr int kSwatch = 10;
// The buffer the palette is read into; a declared count beyond it is shown but not read.
constexpr int kPaletteBuffer = 256;

const char* BitsText(vcl::TPixelFormat format) noexcept {
    switch (format) {
        case vcl::pf1bit:
            return "1 BitsPerPixel";
        case vcl::pf4bit:
            return "4 BitsPerPixel";
        case vcl::pf8bit:
            return "8 BitsPerPixel";
        case vcl::pf15bit:
            return "16 BitsPerPixel";  // stored in 16-bit words
        case vcl::pf16bit:
            return "16 BitsPerPixel";
        case vcl::pf32bit:
            return "32 BitsPerPixel";
        default:
            return "24 BitsPerPixel";  // pfDevice, pf24bit, pfCustom, anything else
    }
}

// Paints the silver sheet and one swatch per entry, 26 to a row on a 260-pixel sheet.
void PaintSwatches(vcl::TBitmap& sheet, const vcl::TPaletteEntry* entries, int count) {
    vcl::TRect cursor = vcl::Rect(0, 0, kSwatch, kSwatch);
    const int w = sheet.Width();
    vcl::TCanvas& canvas = sheet.Canvas();
    canvas.Brush().Color = vcl::clSilver;
    canvas.FillRect(vcl::Rect(0, 0, sheet.Width(), sheet.Height()));
    for (int i = 0; i < count; ++i) {
        canvas.Brush().Color = vcl::ToColor(entries[i]);
        canvas.Rectangle(cursor);  // with the caller's pen, left as it is
        cursor.Left += kSwatch;
        cursor.Right += kSwatch;
        if (cursor.Left > w - kSwatch) {
            cursor.Top += kSwatch;
            cursor.Bottom = cursor.Top + kSwatch;
            cursor.Left = 0;
            cursor.Right = kSwatch;
        }
    }
}

}  // namespace

void GetBMPInfo(const vcl::TBitmap& Bmp, vcl::TBitmap& PaletteBmp, std::string& PaletteText,
                std::string& PixelText, std::string& ByteText, std::string& BitText) {
    // The whole buffer is cleared so that positions a short palette leaves unfilled show black.
    vcl::DIBSECTION ds{};
    std::array<vcl::TPaletteEntry, kPaletteBuffer> entries{};

    // Resized before Bmp is read: Bmp may be this very bitmap.
    PaletteBmp.SetWidth(kSheetWidth);
    PaletteBmp.SetHeight(kSheetHeight);

    // A device-dependent bitmap or a failed query leaves the description zero: bit count 0.
    vcl::GetObject(Bmp.Handle(), static_cast<int>(sizeof(ds)), &ds);

    if (ds.dsBmih.biBitCount >= 16) {
        PaletteText.clear();
    } else {
        const auto declared = static_cast<std::int32_t>(ds.dsBmih.biClrUsed);
        PaletteText = std::to_string(declared) + " Palettes";
        const int count = std::clamp(declared, 0, kPaletteBuffer);
        vcl::GetPaletteEntries(Bmp.Palette(), 0, static_cast<unsigned>(count), entries.data());
        PaintSwatches(PaletteBmp, entries.data(), count);
    }

    PixelText = std::to_string(Bmp.Width()) + "x" + std::to_string(Bmp.Height()) + " Pixels";
    // The writer's own layout arithmetic gives the file size without writing the pixels.
    ByteText = std::to_string(vcl::BmpFileSize(Bmp)) + " Bytes";
    BitText = BitsText(Bmp.PixelFormat());
}

}  // namespace hgm
