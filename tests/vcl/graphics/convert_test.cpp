// Pixel format conversions: every format to pf24bit and back.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "bitmap_fixtures.h"
#include "graphics/pixel_convert.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"

namespace {

using vcl::RGB;
using vcl::TBitmap;
using vcl::TColor;
using vcl::TPaletteEntry;

// A one-row bitmap of `format` (masks for pfCustom) holding the given raw values.
void MakeRaw(TBitmap& b, vcl::TPixelFormat format, vcl::TBitFields masks, int customBits,
             const std::vector<TPaletteEntry>& palette, const std::vector<std::uint32_t>& raw) {
    // Custom formats need their masks, so they go through SetCustomFormat; SetPixelFormat refuses
    // pfCustom.
    if (format == vcl::pfCustom) {
        b.SetCustomFormat(customBits, masks);
    } else {
        b.SetPixelFormat(format);
    }
    // Must come after the format is set: on a format without a palette the entries would only be
    // kept for a later conversion. An empty list leaves the format's default palette in place.
    if (!palette.empty()) b.SetPaletteEntries(palette);
    // The width is the number of raw values, so each value gets one pixel, written below as the
    // half-open range x to x + 1.
    b.SetSize(static_cast<int>(raw.size()), 1);
    for (std::size_t x = 0; x < raw.size(); ++x)
        vcl::FillPixelValues(b.ScanLine(0), static_cast<int>(x), static_cast<int>(x) + 1, raw[x],
                             b.BitCount());
}

// Builds an entry with its flags byte at 0. Values above 255 would be cut to their low byte, so
// callers keep to 0..255.
constexpr TPaletteEntry E(unsigned r, unsigned g, unsigned b) {
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
            static_cast<std::uint8_t>(b), 0};
}

// Writes raw pixel values in each format, converts the row to pf24bit and compares the colours.
// This tests decoding alone, without relying on the encoder.
TEST(Convert, EveryFormatToTwentyFourBits) {
    struct Row {
        const char* name;
        vcl::TPixelFormat format;
        vcl::TBitFields masks;
        // Used only together with pfCustom; other rows leave it at 0 and the masks empty.
        int customBits;
        std::vector<TPaletteEntry> palette;
        std::vector<std::uint32_t> raw;
        std::vector<TColor> expected;
    };
    const TColor red = RGB(255, 0, 0), blue = RGB(0, 0, 255), teal = RGB(0, 128, 128);
    // In the 10-10-10 row, 0x00080000 is green level 512 of 1023, whose top 8 bits are 128. In the
    // 4-4-4 row, 0xF000 lies outside all three masks and so reads as black.
    const Row rows[] = {
        // 9 pixels cross a byte boundary of the 1-bit row.
        {"1 bit",
         vcl::pf1bit,
         {},
         0,
         {E(255, 0, 0), E(0, 0, 255)},
         {0, 1, 1, 0, 0, 0, 0, 1, 1},
         {red, blue, blue, red, red, red, red, blue, blue}},
        // Indices beyond the palette give black.
        {"4 bit",
         vcl::pf4bit,
         {},
         0,
         {E(255, 0, 0), E(0, 0, 255), E(0, 128, 128)},
         {0, 1, 2, 3, 15},
         {red, blue, teal, 0, 0}},
        {"8 bit",
         vcl::pf8bit,
         {},
         0,
         {E(255, 0, 0), E(0, 128, 128)},
         {1, 0, 2, 255},
         {teal, red, 0, 0}},
        // 5-bit level 16 expands to 132; the unused top bit is ignored.
        {"15 bit",
         vcl::pf15bit,
         {},
         0,
         {},
         {0x0000, 0x7FFF, 0x7C00, 0x03E0, 0x001F, 0x4210, 0x8000},
         {0, 0xFFFFFF, red, RGB(0, 255, 0), blue, RGB(132, 132, 132), 0}},
        // 6-bit green level 32 expands to 130.
        {"16 bit",
         vcl::pf16bit,
         {},
         0,
         {},
         {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x0400},
         {0, 0xFFFFFF, red, RGB(0, 255, 0), blue, RGB(0, 130, 0)}},
        {"32 bit drops the 4th byte",
         vcl::pf32bit,
         {},
         0,
         {},
         {0xFF112233, 0x00112233},
         {RGB(0x11, 0x22, 0x33), RGB(0x11, 0x22, 0x33)}},
        {"device", vcl::pfDevice, {}, 0, {}, {0x112233}, {RGB(0x11, 0x22, 0x33)}},
        // 10-10-10: full level is 255, top 8 bits otherwise.
        {"custom 32",
         vcl::pfCustom,
         {0x3FF00000, 0x000FFC00, 0x000003FF},
         32,
         {},
         {0x3FF00000, 0x00080000, 0x000003FF, 0},
         {red, RGB(0, 128, 0), blue, 0}},
        // 4-4-4: level 8 of 15 scales to 136, level 15 to 255.
        {"custom 16",
         vcl::pfCustom,
         {0x0F00, 0x00F0, 0x000F},
         16,
         {},
         {0x0F00, 0x0080, 0x000F, 0xF000},
         {red, RGB(0, 136, 0), blue, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TBitmap b;
        MakeRaw(b, row.format, row.masks, row.customBits, row.palette, row.raw);
        // Some mask sets are recognised as a standard format, so this makes sure that the row
        // really tests the format it names.
        ASSERT_EQ(b.PixelFormat(), row.format);
        b.SetPixelFormat(vcl::pf24bit);
        EXPECT_EQ(b.BitCount(), 24);
        EXPECT_EQ(fixtures::Pixels24(b), row.expected);
    }
}

// Converts exact colours into each format, checks the stored values, then converts back. The
// colours must return unchanged, which holds only because none of them needs rounding.
TEST(Convert, TwentyFourBitsIntoEveryFormatAndBack) {
    struct Row {
        const char* name;
        vcl::TPixelFormat format;
        std::vector<TColor> colors;  // colours the format holds exactly
        std::vector<std::uint32_t> raw;
    };
    // The default 8-bit palette starts with a colour cube indexed 36 * red + 6 * green + blue,
    // with levels 0 to 5 in steps of 51. RGB(51, 102, 153) has levels 1, 2, 3 and so gives 36 + 12
    // + 3 = 51, pure red gives 5 * 36 = 180 and white gives 215. In the packed formats a channel
    // of 132 is level 16 of 31, and a green of 130 is level 32 of 63.
    const Row rows[] = {
        {"1 bit default palette",
         vcl::pf1bit,
         {0, 0xFFFFFF, 0xFFFFFF, 0, 0, 0, 0, 0, 0xFFFFFF},
         {0, 1, 1, 0, 0, 0, 0, 0, 1}},
        {"4 bit default palette",
         vcl::pf4bit,
         {0, RGB(128, 0, 0), RGB(192, 192, 192), 0xFFFFFF, RGB(0, 255, 255)},
         {0, 1, 8, 15, 14}},
        {"8 bit default palette",
         vcl::pf8bit,
         {0, RGB(51, 102, 153), 0xFFFFFF, RGB(255, 0, 0)},
         {0, 36 + 12 + 3, 215, 180}},
        {"15 bit",
         vcl::pf15bit,
         {0, 0xFFFFFF, RGB(132, 8, 255), RGB(0, 255, 0)},
         {0, 0x7FFF, (16u << 10) | (1u << 5) | 31u, 0x03E0}},
        {"16 bit",
         vcl::pf16bit,
         {0, 0xFFFFFF, RGB(132, 130, 8), RGB(0, 4, 0)},
         {0, 0xFFFF, (16u << 11) | (32u << 5) | 1u, 1u << 5}},
        {"32 bit", vcl::pf32bit, {RGB(1, 2, 3), 0xFFFFFF}, {0x010203, 0xFFFFFF}},
        {"device", vcl::pfDevice, {RGB(1, 2, 3)}, {0x010203}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TBitmap b;
        fixtures::Paint24(b, static_cast<int>(row.colors.size()), 1,
                          [&](int x, int) { return row.colors[static_cast<std::size_t>(x)]; });
        b.SetPixelFormat(row.format);
        ASSERT_EQ(b.PixelFormat(), row.format);
        // The stored values are checked before converting back, because an encoder and decoder
        // with matching errors would still pass the round trip.
        for (std::size_t x = 0; x < row.raw.size(); ++x) {
            EXPECT_EQ(vcl::ReadPixelValue(std::as_const(b).ScanLine(0), static_cast<int>(x),
                                          b.BitCount()),
                      row.raw[x])
                << "pixel " << x;
        }
        b.SetPixelFormat(vcl::pf24bit);
        EXPECT_EQ(fixtures::Pixels24(b), row.colors);
    }
}

TEST(Convert, IntoPaletteFormatsPicksTheNearestEntry) {
    struct Row {
        vcl::TPixelFormat format;
        TColor color;
        TColor nearest;
    };
    // Grey 100 lies 100 from black and 155 from white on each channel, so 1 bit gives black. The
    // 4-bit palette offers grey 128, only 28 away.
    const Row rows[] = {
        {vcl::pf1bit, RGB(100, 100, 100), 0},
        {vcl::pf1bit, RGB(200, 200, 200), 0xFFFFFF},
        {vcl::pf4bit, RGB(250, 10, 10), RGB(255, 0, 0)},
        {vcl::pf4bit, RGB(100, 100, 100), RGB(128, 128, 128)},
        {vcl::pf8bit, RGB(50, 100, 160), RGB(51, 102, 153)},
        {vcl::pf8bit, RGB(7, 7, 7), RGB(6, 6, 6)},  // the grey ramp beats the cube
    };
    for (const Row& row : rows) {
        TBitmap b;
        fixtures::Paint24(b, 2, 1, [&](int, int) { return row.color; });
        b.SetPixelFormat(row.format);
        b.SetPixelFormat(vcl::pf24bit);
        // Reads the second pixel, which in the 1-bit and 4-bit formats shares a byte with the
        // first.
        EXPECT_EQ(fixtures::Pixel24(b, 1, 0), row.nearest) << std::hex << row.color;
    }
}

// Brute force: nearest by squared distance, lowest index on a tie.
std::uint32_t NearestIndex(const std::vector<TPaletteEntry>& palette, TColor c) {
    std::uint32_t best = 0;
    int bestDistance = INT_MAX;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // The differences are taken as signed ints, as a channel may be lower than the entry's.
        // The largest sum, 3 * 255 * 255 = 195075, fits easily.
        const int dr = palette[i].peRed - vcl::GetRValue(c);
        const int dg = palette[i].peGreen - vcl::GetGValue(c);
        const int db = palette[i].peBlue - vcl::GetBValue(c);
        // The strict comparison keeps the first of several equally near entries, which is the tie
        // rule the converter has to match.
        if (dr * dr + dg * dg + db * db < bestDistance) {
            bestDistance = dr * dr + dg * dg + db * db;
            best = static_cast<std::uint32_t>(i);
        }
    }
    return best;
}

TEST(Convert, NearestEntryMatchesABruteForceSearch) {
    // A fixed seed gives the same random sequence on each run, so a failure can be repeated.
    std::mt19937 rng(11);
    // levels must be at least 2, because the step divides by levels - 1. With 3 the channel values
    // are 0, 127 and 254; with 256 the step is 1 and the whole range is used.
    const auto randomPalette = [&](std::size_t n, int levels) {
        std::vector<TPaletteEntry> p;
        for (std::size_t i = 0; i < n; ++i) {
            // Few levels give duplicate entries and ties.
            const auto level = [&] {
                const auto count = static_cast<unsigned>(levels);
                return static_cast<unsigned>(rng() % count * (255 / (count - 1)));
            };
            p.push_back(E(level(), level(), level()));
        }
        return p;
    };
    struct Row {
        const char* name;
        vcl::TPixelFormat format;
        std::vector<TPaletteEntry> palette;  // empty: the default
    };
    // Three levels per channel allow only 27 colours, so a palette of 40 is certain to hold
    // duplicates, and the lowest index must win. The other rows cover the default palettes and
    // full-range random ones.
    const Row rows[] = {
        {"default 8 bit", vcl::pf8bit, {}},
        {"random 256", vcl::pf8bit, randomPalette(256, 256)},
        {"duplicates and ties", vcl::pf8bit, randomPalette(40, 3)},
        {"default 4 bit", vcl::pf4bit, {}},
        {"random 16", vcl::pf4bit, randomPalette(16, 256)},
        {"default 1 bit", vcl::pf1bit, {}},
    };
    // Random colours plus the corners of the cube and every grey.
    std::vector<TColor> colors;
    for (int i = 0; i < 3000; ++i) colors.push_back(rng() & 0xFFFFFF);
    for (unsigned v = 0; v < 256; ++v) colors.push_back(RGB(v, v, v));
    // The bits of k switch red, green and blue on or off, which gives the eight corners of the
    // cube.
    for (unsigned k = 0; k < 8; ++k)
        colors.push_back(RGB(k & 1 ? 255 : 0, k & 2 ? 255 : 0, k & 4 ? 255 : 0));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TBitmap b;
        fixtures::Paint24(b, static_cast<int>(colors.size()), 1,
                          [&](int x, int) { return colors[static_cast<std::size_t>(x)]; });
        // Set while the bitmap is still pf24bit, where the palette is kept for the next conversion
        // into a palette format. An empty one leaves the default to be used.
        if (!row.palette.empty()) b.SetPaletteEntries(row.palette);
        b.SetPixelFormat(row.format);
        // Read back after the conversion, so the brute-force search uses the palette the bitmap
        // really has, default ones included.
        const std::vector<TPaletteEntry> palette = b.PaletteEntries();
        int wrong = 0;
        for (std::size_t x = 0; x < colors.size(); ++x) {
            const std::uint32_t got = vcl::ReadPixelValue(std::as_const(b).ScanLine(0),
                                                          static_cast<int>(x), b.BitCount());
            // wrong counts each mismatch, but only the first four are printed, to keep a broken
            // search from flooding the output with thousands of messages.
            if (got != NearestIndex(palette, colors[x]) && ++wrong < 5)
                ADD_FAILURE() << "colour " << std::hex << colors[x] << " got entry " << std::dec
                              << got;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(Convert, PaletteRoundTripThroughTwentyFourBitsKeepsIndicesAndPalette) {
    const std::vector<TPaletteEntry> palette = {E(10, 20, 30), E(200, 0, 0), E(0, 0, 0), E(1, 2, 3),
                                                E(9, 9, 9)};
    TBitmap b;
    // The five entries all differ, so each colour matches its own entry at distance 0 and the way
    // back must give the same index.
    MakeRaw(b, vcl::pf8bit, {}, 0, palette, {4, 3, 2, 1, 0, 1});
    b.SetPixelFormat(vcl::pf24bit);
    // While the bitmap is 24-bit its palette is reported as empty, yet it is still remembered: the
    // conversion below has to bring it back instead of the default one.
    EXPECT_TRUE(b.PaletteEntries().empty());
    EXPECT_EQ(b.ColorsUsed(), 0u);
    b.SetPixelFormat(vcl::pf8bit);
    EXPECT_EQ(b.PaletteEntries(), palette);
    EXPECT_EQ(b.ColorsUsed(), 5u);
    const std::uint8_t* row = std::as_const(b).ScanLine(0);
    EXPECT_EQ(std::vector<std::uint8_t>(row, row + 6),
              (std::vector<std::uint8_t>{4, 3, 2, 1, 0, 1}));
}

TEST(Convert, PaletteSetOnATwentyFourBitBitmapIsUsedForTheNextConversion) {
    TBitmap b;
    fixtures::Paint24(b, 3, 1,
                      [](int x, int) { return x == 0 ? RGB(250, 250, 0) : RGB(0, 0, 10); });
    const std::vector<TPaletteEntry> palette = {E(0, 0, 0), E(255, 255, 0)};
    b.SetPaletteEntries(palette);
    EXPECT_TRUE(b.PaletteEntries().empty());  // not a palette format yet
    // Takes up the two entries set earlier. RGB(250, 250, 0) is nearest to yellow at index 1, and
    // RGB(0, 0, 10) to black at index 0.
    b.SetPixelFormat(vcl::pf4bit);
    EXPECT_EQ(b.PaletteEntries(), palette);
    const std::uint8_t* row = std::as_const(b).ScanLine(0);
    EXPECT_EQ(vcl::ReadPixelValue(row, 0, 4), 1u);
    EXPECT_EQ(vcl::ReadPixelValue(row, 1, 4), 0u);
}

TEST(Convert, DefaultPalettes) {
    struct Row {
        vcl::TPixelFormat format;
        std::size_t size;
        std::size_t whiteIndex;
    };
    // White is the last entry for 1 and 4 bits. For 8 bits it is at 215, the last index of the
    // 6x6x6 cube, with 40 more entries after it.
    for (const Row& row :
         {Row{vcl::pf1bit, 2, 1}, Row{vcl::pf4bit, 16, 15}, Row{vcl::pf8bit, 256, 215}}) {
        TBitmap b;
        b.SetPixelFormat(row.format);
        const auto entries = b.PaletteEntries();
        // The size is asserted first because the lines below index into the entries.
        ASSERT_EQ(entries.size(), row.size);
        EXPECT_EQ(b.ColorsUsed(), row.size);
        EXPECT_EQ(entries[0], E(0, 0, 0));
        EXPECT_EQ(entries[row.whiteIndex], E(255, 255, 255));
    }
}

TEST(Convert, BetweenNonTwentyFourFormats) {
    // 15 bit -> 8 bit -> 1 bit, each through colours, nearest at each step.
    TBitmap b;
    // White, black and pure red as 15-bit values.
    MakeRaw(b, vcl::pf15bit, {}, 0, {}, {0x7FFF, 0x0000, 0x7C00});
    b.SetPixelFormat(vcl::pf8bit);
    EXPECT_EQ(vcl::ReadPixelValue(std::as_const(b).ScanLine(0), 2, 8),
              180u);  // pure red in the cube
    // Red is 255 * 255 = 65025 from black in squared distance and twice that from white, so it
    // turns black. The loss is permanent: going on to 32 bits cannot bring the red back.
    b.SetPixelFormat(vcl::pf1bit);
    b.SetPixelFormat(vcl::pf32bit);
    const std::uint8_t* row = std::as_const(b).ScanLine(0);
    EXPECT_EQ(vcl::ReadPixelValue(row, 0, 32), 0xFFFFFFu & 0x00FFFFFF);
    EXPECT_EQ(vcl::ReadPixelValue(row, 1, 32), 0u);
    EXPECT_EQ(vcl::ReadPixelValue(row, 2, 32), 0u);  // red is nearer black than white
}

// Masks that match a built-in layout are reported as that format and others as pfCustom. Masks
// that cannot describe a pixel are refused with a reason.
TEST(Convert, CustomFormatsAndRefusals) {
    struct Row {
        int bits;
        vcl::TBitFields masks;
        vcl::TPixelFormat format;
    };
    // The fourth row has the same channel widths as pf32bit but with red and blue swapped, so
    // position matters as well as width when a format is recognised.
    const Row rows[] = {
        {16, {0x7C00, 0x03E0, 0x001F}, vcl::pf15bit},
        {16, {0xF800, 0x07E0, 0x001F}, vcl::pf16bit},
        {32, {0xFF0000, 0x00FF00, 0x0000FF}, vcl::pf32bit},
        {32, {0x0000FF, 0x00FF00, 0xFF0000}, vcl::pfCustom},
        {16, {0x0F00, 0x00F0, 0x000F}, vcl::pfCustom},
    };
    for (const Row& row : rows) {
        TBitmap b;
        // Black and white are all bits clear and all mask bits set, so they survive any channel
        // width exactly.
        fixtures::Paint24(b, 2, 1, [](int x, int) { return x ? 0xFFFFFFu : 0u; });
        b.SetCustomFormat(row.bits, row.masks);
        EXPECT_EQ(b.PixelFormat(), row.format);
        EXPECT_EQ(b.BitCount(), row.bits);
        // The masks must be reported back as given, also when the format was recognised as a
        // built-in one.
        EXPECT_EQ(b.BitFields(), row.masks);
        b.SetPixelFormat(vcl::pf24bit);
        EXPECT_EQ(fixtures::Pixels24(b), (std::vector<TColor>{0, 0xFFFFFF}));
    }
    struct Bad {
        int bits;
        vcl::TBitFields masks;
        const char* reason;
    };
    // In order: a depth other than 16 or 32, a red mask with a gap between its bits, a mask
    // reaching above bit 15 of a 16-bit pixel, and red and green masks that share bits 8 to 15.
    const Bad bad[] = {
        {24, {0xFF0000, 0xFF00, 0xFF}, "16 or 32"},
        {16, {0x0F0F, 0x00F0, 0}, "one run"},
        {16, {0x1F0000, 0x7E0, 0x1F}, "beyond"},
        {32, {0xFF00, 0xFFF0, 0xFF}, "overlap"},
    };
    for (const Bad& row : bad) {
        TBitmap b;
        try {
            b.SetCustomFormat(row.bits, row.masks);
            ADD_FAILURE() << row.reason;
        } catch (const vcl::EInvalidGraphic& e) {
            // Only a fragment of the message is matched, enough to show that the refusal came from
            // the intended check.
            EXPECT_NE(std::string(e.what()).find(row.reason), std::string::npos) << e.what();
        }
        // A refused format must leave the bitmap as it was, still in the format of a new bitmap.
        EXPECT_EQ(b.PixelFormat(), vcl::pfDevice);
    }
    TBitmap b;
    // pfCustom says nothing about masks, so it cannot be chosen by name alone, and a value outside
    // the known formats is refused in the same way.
    EXPECT_THROW(b.SetPixelFormat(vcl::pfCustom), vcl::EInvalidGraphic);
    EXPECT_THROW(b.SetPixelFormat(static_cast<vcl::TPixelFormat>(42)), vcl::EInvalidGraphic);
}

}  // namespace
