/*
 * Checks the four texts that describe a bitmap and the sheet of colour swatches painted beside
 * them. Helpers build a source bitmap in a given format and a sheet with deliberately wrong
 * contents, one call fills the texts and the sheet, and the sheet is compared with a model
 * computed pixel by pixel. Byte counts are compared with a formula for the BMP file size and with
 * what saving the bitmap really writes. Further tests cover a call that throws halfway and a
 * bitmap that serves as both source and sheet.
 */
#include "hgm/bmp_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "case_name.h"
#include "vcl/bitmap.h"
#include "vcl/canvas.h"
#include "vcl/color.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/palette.h"
#include "vcl/pixel_format.h"

namespace {

using vcl::TBitmap;
using vcl::TColor;

// The texts start with stale words, so one that the call fails to assign shows up in the
// comparison; an empty palette text must be assigned as well.
struct Texts {
    std::string palette = "stale palette", pixel = "stale pixel", byte = "stale byte",
                bit = "stale bit";
};

// If the call throws, the texts are lost with the local variable, so a test that inspects them
// after a failure has to call GetBMPInfo itself.
Texts Describe(const TBitmap& bmp, TBitmap& sheet) {
    Texts t;
    hgm::GetBMPInfo(bmp, sheet, t.palette, t.pixel, t.byte, t.bit);
    return t;
}

// Entry colours none of which is black, silver or a pen colour used below.
TColor EntryColour(int i) {
    const auto level = static_cast<unsigned>(i);
    // Red equals i, which makes all 256 entries distinct. Red and green always sum to 255, which
    // rules out black (sum 0) and silver (sum 384). Entry 255 is (255, 0, 220), so its blue keeps
    // it apart from pure red.
    return vcl::RGB(level, 255 - level, (level * 37 + 1) & 0xFF);
}

void MakePalette(TBitmap& bmp, vcl::TPixelFormat format, int entries, int w = 4, int h = 3) {
    bmp.SetPixelFormat(format);
    bmp.SetSize(w, h);
    std::vector<vcl::TPaletteEntry> palette;
    for (int i = 0; i < entries; ++i) palette.push_back(vcl::ToPaletteEntry(EntryColour(i)));
    // The palette goes in last, after format and size. Callers that want another declared count
    // set it after this call.
    bmp.SetPaletteEntries(palette);
}

void MakeFormat(TBitmap& bmp, vcl::TPixelFormat format, int w, int h) {
    if (format == vcl::pfCustom) {
        // A custom format is given by depth and masks instead of by name: four bits for each
        // colour in a 16-bit pixel, with the lowest four bits unused.
        bmp.SetCustomFormat(16, vcl::TBitFields{0xF000, 0x0F00, 0x00F0});
    } else {
        bmp.SetPixelFormat(format);
    }
    bmp.SetSize(w, h);
}

// A sheet that is neither silver nor 260x200, so that a missing resize or fill shows.
void MakeStaleSheet(TBitmap& sheet) {
    sheet.SetSize(300, 300);
    // The blue brush stays selected after the fill, so a test can also tell whether the call under
    // test touched the brush.
    sheet.Canvas().Brush().Color = vcl::clBlue;
    sheet.Canvas().FillRect(vcl::Rect(0, 0, 300, 300));
}

// The sheet as it should look: swatch i is the 10x10 cell at (10 * (i mod 26), 10 * (i div 26)),
// a one-pixel border in the pen colour around the entry colour; silver elsewhere.
TColor ExpectedSheetPixel(int x, int y, int drawn, TColor pen,
                          const std::function<TColor(int)>& entry) {
    // Pixel (215, 95) gives 9 * 26 + 21 = 255, the last swatch of a full palette. The sheet has
    // room for 26 * 20 = 520 cells, so cells from 256 on stay silver even then.
    const int i = (y / 10) * 26 + x / 10;
    if (i >= drawn) return vcl::clSilver;
    const int cx = x % 10, cy = y % 10;
    if (cx == 0 || cx == 9 || cy == 0 || cy == 9) return pen;
    return entry(i);
}

// Compares every pixel and reports the first few that differ.
void ExpectSheet(TBitmap& sheet, int drawn, TColor pen, const std::function<TColor(int)>& entry) {
    // A failed assertion returns from this helper only; the calling test goes on with its next
    // statement.
    ASSERT_EQ(sheet.Width(), 260);
    ASSERT_EQ(sheet.Height(), 200);
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 260; ++x) {
            const TColor want = ExpectedSheetPixel(x, y, drawn, pen, entry);
            const TColor got = sheet.Canvas().Pixel(x, y);
            // The counter moves only on a mismatch, because && skips its right side otherwise.
            // Five pixels are reported one by one, and the rest show only in the total below.
            if (got != want && ++wrong <= 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got
                              << ", expected " << want;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(BMPInfo, PaletteSheets) {
    struct Row {
        const char* name;
        vcl::TPixelFormat format;
        int entries;            // palette length
        std::int64_t declared;  // count set afterwards; -1 keeps the palette's own
        TColor pen;
        int drawn;
        const char* text;
    };
    const Row rows[] = {
        {"256 entries", vcl::pf8bit, 256, -1, vcl::clBlack, 256, "256 Palettes"},
        {"16 entries", vcl::pf8bit, 16, -1, vcl::clBlack, 16, "16 Palettes"},
        {"27 entries wrap", vcl::pf8bit, 27, -1, vcl::clBlack, 27, "27 Palettes"},
        {"0 declared", vcl::pf8bit, 256, 0, vcl::clBlack, 0, "0 Palettes"},
        {"caller's pen", vcl::pf8bit, 30, -1, vcl::clRed, 30, "30 Palettes"},
        {"1 bit", vcl::pf1bit, 2, -1, vcl::clBlack, 2, "2 Palettes"},
        {"4 bit", vcl::pf4bit, 16, -1, vcl::clBlack, 16, "16 Palettes"},
        // Counts beyond the 256-entry buffer are shown but only 256 swatches are drawn.
        {"300 declared", vcl::pf8bit, 256, 300, vcl::clBlack, 256, "300 Palettes"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TBitmap bmp;
        MakePalette(bmp, r.format, r.entries);
        // Must follow MakePalette, since the row asks for a declared count that differs from the
        // palette just set.
        if (r.declared >= 0) bmp.SetColorsUsed(static_cast<std::uint32_t>(r.declared));
        TBitmap sheet;
        MakeStaleSheet(sheet);
        // The swatch borders take the pen the caller left on the sheet, so it is chosen before the
        // call and must still be there afterwards.
        sheet.Canvas().Pen().Color = r.pen;
        const Texts t = Describe(bmp, sheet);
        EXPECT_EQ(t.palette, r.text);
        ExpectSheet(sheet, r.drawn, r.pen,
                    [&r](int i) { return i < r.entries ? EntryColour(i) : vcl::clBlack; });
        EXPECT_EQ(sheet.Canvas().Pen().Color, r.pen);
        // The brush is left with the last colour used for filling: silver from the background if
        // no swatch is drawn, otherwise that of the last swatch, such as EntryColour(26) for 27
        // entries.
        const TColor lastBrush = r.drawn == 0              ? vcl::clSilver
                                 : r.drawn - 1 < r.entries ? EntryColour(r.drawn - 1)
                                                           : vcl::clBlack;
        EXPECT_EQ(sheet.Canvas().Brush().Color, lastBrush);
    }
}

// A count with the top bit set reads as negative: no swatch. The file form cannot hold such a
// colour table, so the byte count fails; the texts before it stay assigned, the rest untouched.
TEST(BMPInfo, AFailingStepKeepsWhatCameBefore) {
    TBitmap bmp, sheet;
    MakePalette(bmp, vcl::pf8bit, 16);
    // As a signed 32-bit number 0x80000000 is -2147483648, which is what the palette text below
    // shows.
    bmp.SetColorsUsed(0x80000000u);
    MakeStaleSheet(sheet);
    Texts t;
    // Called directly and not through Describe, so that the strings assigned before the exception
    // can still be read.
    EXPECT_THROW(hgm::GetBMPInfo(bmp, sheet, t.palette, t.pixel, t.byte, t.bit),
                 vcl::EInvalidGraphic);
    EXPECT_EQ(t.palette, "-2147483648 Palettes");
    EXPECT_EQ(t.pixel, "4x3 Pixels");
    EXPECT_EQ(t.byte, "stale byte");
    EXPECT_EQ(t.bit, "stale bit");
    ExpectSheet(sheet, 0, vcl::clBlack, [](int) { return vcl::clBlack; });
}

// Positions past a short palette show black. Back to back, so that the second call's buffer
// lies where the first one's colours were left.
TEST(BMPInfo, UnfilledPositionsShowBlackAfterAFullPalette) {
    TBitmap full, shortOne, sheet;
    MakePalette(full, vcl::pf8bit, 256);
    MakePalette(shortOne, vcl::pf8bit, 2);
    shortOne.SetColorsUsed(200);
    std::string palette, pixel, byte, bit;
    hgm::GetBMPInfo(full, sheet, palette, pixel, byte, bit);
    hgm::GetBMPInfo(shortOne, sheet, palette, pixel, byte, bit);
    EXPECT_EQ(palette, "200 Palettes");
    // Swatches 0 and 1 show the palette, 2 to 199 are black inside as well as on the border, and
    // the cells from 200 on are silver.
    ExpectSheet(sheet, 200, vcl::clBlack,
                [](int i) { return i < 2 ? EntryColour(i) : vcl::clBlack; });
}

TEST(BMPInfo, SwatchPositionsOfAFullPalette) {
    TBitmap bmp, sheet;
    MakePalette(bmp, vcl::pf8bit, 256);
    Describe(bmp, sheet);
    struct Cell {
        int index, left, top;
    };
    // Index 25 ends the first row and 26 starts the second. Index 255 is 9 * 26 + 21, so its cell
    // starts at (210, 90). The corners checked below are border, and the pixels one step inside
    // are fill.
    for (const Cell c : {Cell{0, 0, 0}, Cell{25, 250, 0}, Cell{26, 0, 10}, Cell{255, 210, 90}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(sheet.Canvas().Pixel(c.left, c.top), vcl::clBlack);
        EXPECT_EQ(sheet.Canvas().Pixel(c.left + 9, c.top + 9), vcl::clBlack);
        EXPECT_EQ(sheet.Canvas().Pixel(c.left + 1, c.top + 1), EntryColour(c.index));
        EXPECT_EQ(sheet.Canvas().Pixel(c.left + 8, c.top + 8), EntryColour(c.index));
    }
    // These points surround the end of the swatches: the cell right after number 255, the end of
    // that row, the start of the next row and the last pixel of the sheet.
    for (const auto& [x, y] : {std::pair{220, 90}, {259, 99}, {0, 100}, {259, 199}}) {
        EXPECT_EQ(sheet.Canvas().Pixel(x, y), vcl::clSilver) << x << ", " << y;
    }
}

TEST(BMPInfo, NoPaletteFormatsLeaveTheSheetUnpainted) {
    for (const auto format :
         {vcl::pf15bit, vcl::pf16bit, vcl::pf24bit, vcl::pf32bit, vcl::pfCustom}) {
        SCOPED_TRACE(static_cast<int>(format));
        TBitmap bmp, sheet;
        MakeFormat(bmp, format, 5, 4);
        MakeStaleSheet(sheet);
        const Texts t = Describe(bmp, sheet);
        EXPECT_EQ(t.palette, "");
        EXPECT_EQ(t.pixel, "5x4 Pixels");
        // The sheet is still resized from 300x300 although nothing is painted on it, so the old
        // blue must show through to the last corner.
        ASSERT_EQ(sheet.Width(), 260);
        ASSERT_EQ(sheet.Height(), 200);
        for (const auto& [x, y] : {std::pair{0, 0}, {259, 199}, {130, 100}}) {
            EXPECT_EQ(sheet.Canvas().Pixel(x, y), vcl::clBlue) << x << ", " << y;
        }
        EXPECT_EQ(sheet.Canvas().Brush().Color, vcl::clBlue);
    }
}

TEST(BMPInfo, DeviceBitmapHasNoDescription) {
    TBitmap bmp, sheet;
    bmp.SetSize(30, 20);
    ASSERT_EQ(bmp.PixelFormat(), vcl::pfDevice);
    MakeStaleSheet(sheet);
    const Texts t = Describe(bmp, sheet);
    // Unlike the formats without a palette above, a device bitmap gets a palette text with a count
    // of 0, and its sheet is filled with silver.
    EXPECT_EQ(t.palette, "0 Palettes");
    EXPECT_EQ(t.pixel, "30x20 Pixels");
    EXPECT_EQ(t.bit, "24 BitsPerPixel");
    ExpectSheet(sheet, 0, vcl::clBlack, [](int) { return vcl::clBlack; });
}

TEST(BMPInfo, BitsTextByPixelFormat) {
    // The 15-bit format reports 16, as 16-bit does. The custom bitmap reports 24 although
    // MakeFormat gives it a depth of 16; its byte count, tested further down, does use 16.
    const std::pair<vcl::TPixelFormat, const char*> rows[] = {
        {vcl::pfDevice, "24 BitsPerPixel"}, {vcl::pf1bit, "1 BitsPerPixel"},
        {vcl::pf4bit, "4 BitsPerPixel"},    {vcl::pf8bit, "8 BitsPerPixel"},
        {vcl::pf15bit, "16 BitsPerPixel"},  {vcl::pf16bit, "16 BitsPerPixel"},
        {vcl::pf24bit, "24 BitsPerPixel"},  {vcl::pf32bit, "32 BitsPerPixel"},
        {vcl::pfCustom, "24 BitsPerPixel"},
    };
    for (const auto& [format, text] : rows) {
        SCOPED_TRACE(static_cast<int>(format));
        TBitmap bmp, sheet;
        MakeFormat(bmp, format, 3, 2);
        ASSERT_EQ(bmp.PixelFormat(), format);
        EXPECT_EQ(Describe(bmp, sheet).bit, text);
    }
}

TEST(BMPInfo, PixelText) {
    // Width comes first, and a zero size is described like any other instead of being refused.
    const std::tuple<int, int, const char*> rows[] = {
        {640, 480, "640x480 Pixels"}, {480, 640, "480x640 Pixels"}, {1, 1, "1x1 Pixels"},
        {7, 0, "7x0 Pixels"},         {0, 0, "0x0 Pixels"},
    };
    for (const auto& [w, h, text] : rows) {
        TBitmap bmp, sheet;
        bmp.SetPixelFormat(vcl::pf24bit);
        bmp.SetSize(w, h);
        EXPECT_EQ(Describe(bmp, sheet).pixel, text);
    }
}

// 14-byte file header, 40-byte info header, three masks for bit fields, the colour table and
// the rows padded to 4 bytes.
std::uint64_t FileFormSize(int bits, int w, int h, bool masks, int entries) {
    // Rounds the bits of a row up to whole 32-bit words: 33 pixels of 1 bit give (33 + 31) / 32 *
    // 4 = 8 bytes. With three rows and two colours the file has 14 + 40 + 8 + 24 = 86 bytes.
    const std::uint64_t row =
        (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(bits) + 31) / 32 * 4;
    return 14 + 40 + (masks ? 12u : 0u) + 4 * static_cast<std::uint64_t>(entries) +
           row * static_cast<std::uint64_t>(h);
}

// The function builds the bitmap, and the remaining fields feed FileFormSize. The two are written
// separately, so a change to one must be repeated in the other.
struct FileFormRow {
    const char* name;
    std::function<void(TBitmap&)> make;
    int bits, w, h;
    bool masks;
    int entries;
};

std::vector<FileFormRow> FileFormRows() {
    const auto plain = [](vcl::TPixelFormat f, int w, int h) {
        // Captured by value, because the returned function runs long after the factory's arguments
        // are gone.
        return [f, w, h](TBitmap& b) { MakeFormat(b, f, w, h); };
    };
    const auto palette = [](vcl::TPixelFormat f, int entries, int w, int h) {
        return [f, entries, w, h](TBitmap& b) { MakePalette(b, f, entries, w, h); };
    };
    return {
        {"1 bit", palette(vcl::pf1bit, 2, 33, 3), 1, 33, 3, false, 2},
        {"4 bit", palette(vcl::pf4bit, 16, 9, 2), 4, 9, 2, false, 16},
        {"8 bit", palette(vcl::pf8bit, 256, 5, 3), 8, 5, 3, false, 256},
        {"8 bit, 27 entries", palette(vcl::pf8bit, 27, 5, 3), 8, 5, 3, false, 27},
        // The table holds the whole palette and at least the declared count.
        {"8 bit, 4 entries, 10 declared",
         [](TBitmap& b) {
             MakePalette(b, vcl::pf8bit, 4, 5, 3);
             // The larger number wins: 10 declared against 4 entries gives a table of 10 * 4 = 40
             // bytes.
             b.SetColorsUsed(10);
         },
         8, 5, 3, false, 10},
        {"8 bit, 256 entries, 300 declared",
         [](TBitmap& b) {
             MakePalette(b, vcl::pf8bit, 256, 5, 3);
             b.SetColorsUsed(300);
         },
         8, 5, 3, false, 300},
        {"8 bit, 256 entries, 0 declared",
         [](TBitmap& b) {
             MakePalette(b, vcl::pf8bit, 256, 5, 3);
             // A declared 0 does not shrink the table: all 256 entries are written, 1024 bytes,
             // although the palette text for such a bitmap says 0.
             b.SetColorsUsed(0);
         },
         8, 5, 3, false, 256},
        {"15 bit", plain(vcl::pf15bit, 3, 2), 16, 3, 2, false, 0},
        {"16 bit", plain(vcl::pf16bit, 3, 2), 16, 3, 2, true, 0},
        {"24 bit", plain(vcl::pf24bit, 5, 3), 24, 5, 3, false, 0},
        {"24 bit 640x480", plain(vcl::pf24bit, 640, 480), 24, 640, 480, false, 0},
        {"32 bit", plain(vcl::pf32bit, 3, 2), 32, 3, 2, false, 0},
        {"device", plain(vcl::pfDevice, 5, 3), 24, 5, 3, false, 0},
        {"custom 16", plain(vcl::pfCustom, 3, 2), 16, 3, 2, true, 0},
        {"custom 32",
         [](TBitmap& b) {
             // The masks add 12 bytes to the file: 54 + 12 + 2 * 12 = 90, against 78 for the plain
             // 32-bit row of the same size.
             b.SetCustomFormat(32, vcl::TBitFields{0xFF, 0xFF00, 0xFF0000});
             b.SetSize(3, 2);
         },
         32, 3, 2, true, 0},
    };
}

class BMPInfoFileForm : public ::testing::TestWithParam<FileFormRow> {};

TEST_P(BMPInfoFileForm, ByteTextIsTheFileFormSize) {
    const FileFormRow& r = GetParam();
    TBitmap bmp, sheet;
    r.make(bmp);
    const std::uint64_t size = FileFormSize(r.bits, r.w, r.h, r.masks, r.entries);
    EXPECT_EQ(Describe(bmp, sheet).byte, std::to_string(size) + " Bytes");
    // Saving the bitmap checks the formula itself, so the text cannot agree with an expectation
    // that is wrong in the same way.
    vcl::TMemoryStream written;
    bmp.SaveToStream(written);
    EXPECT_EQ(static_cast<std::uint64_t>(written.Size()), size);
}

INSTANTIATE_TEST_SUITE_P(, BMPInfoFileForm, ::testing::ValuesIn(FileFormRows()),
                         fixtures::CaseNameOfRow());

TEST(BMPInfo, SameBitmapAsSourceAndSheet) {
    {
        TBitmap bmp;
        MakePalette(bmp, vcl::pf8bit, 16, 640, 480);
        // Resizing the sheet resizes the source too, so the pixel and byte texts describe 260x200
        // and not 640x480, while depth and palette survive.
        const Texts t = Describe(bmp, bmp);
        EXPECT_EQ(t.palette, "16 Palettes");
        EXPECT_EQ(t.pixel, "260x200 Pixels");
        // 54 bytes of headers, 64 of colour table and 200 rows of 260 bytes make 52118.
        EXPECT_EQ(t.byte, std::to_string(FileFormSize(8, 260, 200, false, 16)) + " Bytes");
        EXPECT_EQ(t.bit, "8 BitsPerPixel");
        // Painted too; silver itself maps to the nearest entry of this palette.
        EXPECT_EQ(bmp.Canvas().Pixel(15, 5), EntryColour(1));
    }
    {
        TBitmap bmp;
        MakeFormat(bmp, vcl::pf24bit, 640, 480);
        const Texts t = Describe(bmp, bmp);
        EXPECT_EQ(t.palette, "");
        EXPECT_EQ(t.pixel, "260x200 Pixels");
        // A row of 260 pixels takes 780 bytes, already a multiple of 4, so the file has 54 +
        // 156000 = 156054 bytes.
        EXPECT_EQ(t.byte, std::to_string(FileFormSize(24, 260, 200, false, 0)) + " Bytes");
    }
}

}  // namespace
