// Reading BMP files of every header kind, bit count, compression and row order, built byte by
// byte so that each case holds exactly what the file form allows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "case_name.h"
#include "vcl/bitmap.h"
#include "vcl/bmp.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"

namespace {

using bmptest::BmpFields;
using bmptest::BuildBmp;
using bmptest::RampTable;
using vcl::TBitmap;

// Builds the file, reads it into the caller's bitmap and checks where the stream stops, so every
// case going through here also tests how much the reader consumes. The same bitmap is returned for
// convenience; the caller must own it and keep it alive.
TBitmap& Load(const BmpFields& fields, TBitmap& b) {
    const auto file = BuildBmp(fields);
    vcl::TBytesStream stream(file);
    vcl::ReadBmp(stream, b);
    // The reader leaves the stream after the pixel data (all of it, or the declared RLE bytes).
    const std::size_t end = fields.sizeImage != 0 && fields.compression != 0
                                ? file.size() - fields.pixels.size() + fields.sizeImage
                                : file.size();
    // With compression and a declared size, the end is the file less its pixel bytes plus that
    // size: 8 pixel bytes with 4 declared put it 4 bytes before the end of the file. Uncompressed
    // files ignore sizeImage here and must be read to their end.
    EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(end));
    return b;
}

// Copies the first bytes of row y, row 0 being the top one. Callers pass the length without
// padding, which has a test of its own.
std::vector<std::uint8_t> Row(const TBitmap& b, int y, std::size_t bytes) {
    return {b.ScanLine(y), b.ScanLine(y) + bytes};
}

// A 2x2 24-bit picture stored bottom-up: the bottom row is blue, red; the top row green, white.
const std::vector<std::uint8_t> k24BitPixels = {
    0xFF, 0,    0, 0,    0,    0xFF, 0, 0,  // bottom: blue, red, padding
    0,    0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0   // top: green, white, padding
};

TEST(BmpRead, EveryHeaderKindGivesTheSamePicture) {
    // The same fields go through each header size; only the header changes, so a difference in the
    // pixels means the reader misjudged where the header ends.
    for (std::uint32_t headerSize : {12u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        SCOPED_TRACE("header of " + std::to_string(headerSize) + " bytes");
        BmpFields fields;
        fields.headerSize = headerSize;
        fields.width = 2;
        fields.height = 2;
        fields.pixels = k24BitPixels;
        TBitmap b;
        Load(fields, b);
        EXPECT_EQ(b.PixelFormat(), vcl::pf24bit);
        EXPECT_EQ(b.Width(), 2);
        EXPECT_EQ(b.Height(), 2);
        // Pixels lie in memory as blue, green, red. The file's second 8 bytes, green and white,
        // are the top row because a positive height stores rows bottom-up.
        EXPECT_EQ(Row(b, 0, 6), (std::vector<std::uint8_t>{0, 0xFF, 0, 0xFF, 0xFF, 0xFF}));
        EXPECT_EQ(Row(b, 1, 6), (std::vector<std::uint8_t>{0xFF, 0, 0, 0, 0, 0xFF}));
    }
}

TEST(BmpRead, NegativeHeightMeansTopDownRows) {
    BmpFields fields;
    fields.width = 2;
    // The bytes are those of the bottom-up test, but the first stored row, blue and red, now
    // becomes row 0. The sign only gives the order, so the bitmap reports a height of 2.
    fields.height = -2;
    fields.pixels = k24BitPixels;
    TBitmap b;
    Load(fields, b);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(Row(b, 0, 6), (std::vector<std::uint8_t>{0xFF, 0, 0, 0, 0, 0xFF}));
}

TEST(BmpRead, RowPaddingIsNotKept) {
    BmpFields fields;
    fields.width = 2;
    fields.height = 2;
    fields.pixels = k24BitPixels;
    // Two 24-bit pixels take 6 bytes, so bytes 6 and 7 pad the first stored row, which is the
    // bottom one and therefore ScanLine(1). The file's 0xEE must come back as 0 there.
    fields.pixels[6] = fields.pixels[7] = 0xEE;
    TBitmap b;
    Load(fields, b);
    EXPECT_EQ(b.ScanLine(1)[6], 0);
    EXPECT_EQ(b.ScanLine(1)[7], 0);
}

struct MaskCase {
    const char* name;
    std::uint32_t headerSize;
    std::uint16_t bits;
    std::uint32_t compression;
    // In the order red, green, blue; empty when the case gives the file no masks.
    std::vector<std::uint32_t> masks;
    vcl::TPixelFormat format;
    vcl::TBitFields fields;  // expected for pfCustom
};

const MaskCase kMaskCases[] = {
    {"16-bit without masks", 40, 16, 0, {}, vcl::pf15bit, {}},
    {"16-bit, 5-5-5 masks", 40, 16, 3, {0x7C00, 0x3E0, 0x1F}, vcl::pf15bit, {}},
    {"16-bit, 5-6-5 masks", 40, 16, 3, {0xF800, 0x7E0, 0x1F}, vcl::pf16bit, {}},
    {"16-bit, 5-6-5 masks in a V4 header", 108, 16, 3, {0xF800, 0x7E0, 0x1F}, vcl::pf16bit, {}},
    {"16-bit, 4-4-4 masks in a 52-byte header",
     52,
     16,
     3,
     {0xF00, 0xF0, 0xF},
     vcl::pfCustom,
     {0xF00, 0xF0, 0xF}},
    {"16-bit, 5-6-5 masks ignored without bit fields",
     124,
     16,
     0,
     {0xF800, 0x7E0, 0x1F},
     vcl::pf15bit,
     {}},
    {"32-bit without masks", 40, 32, 0, {}, vcl::pf32bit, {}},
    {"32-bit, 8-8-8 masks", 40, 32, 3, {0xFF0000, 0xFF00, 0xFF}, vcl::pf32bit, {}},
    {"32-bit, swapped masks in a V5 header",
     124,
     32,
     3,
     {0xFF, 0xFF00, 0xFF0000},
     vcl::pfCustom,
     {0xFF, 0xFF00, 0xFF0000}},
    {"32-bit, 10-10-10 masks in a 56-byte header",
     56,
     32,
     3,
     {0x3FF00000, 0xFFC00, 0x3FF},
     vcl::pfCustom,
     {0x3FF00000, 0xFFC00, 0x3FF}},
};

class BmpReadMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(BmpReadMasks, SixteenAndThirtyTwoBitFormatsFollowTheMasks) {
    const MaskCase& c = GetParam();
    BmpFields fields;
    fields.headerSize = c.headerSize;
    fields.width = 3;
    fields.height = 1;
    fields.bitCount = c.bits;
    fields.compression = c.compression;
    fields.masks = c.masks;
    // Three pixels of 16 bits take 6 bytes and are padded to 8; three of 32 bits take 12 and need
    // no padding. The loop below fills them with 0x11, 0x22 and so on up to 0xCC at most, so no
    // two bytes are alike and a swap would show.
    fields.pixels.resize(c.bits == 16 ? 8 : 12);
    for (std::size_t i = 0; i < fields.pixels.size(); ++i)
        fields.pixels[i] = static_cast<std::uint8_t>(0x11 * (i + 1));
    // These two are padding, not a pixel.
    if (c.bits == 16) fields.pixels[6] = fields.pixels[7] = 0;
    TBitmap b;
    Load(fields, b);
    EXPECT_EQ(b.PixelFormat(), c.format);
    EXPECT_EQ(b.BitCount(), c.bits);
    // The standard layouts leave the expected fields empty in the table, so the masks are compared
    // only where the format alone doesn't tell them.
    if (c.format == vcl::pfCustom) {
        EXPECT_EQ(b.BitFields(), c.fields);
    }
    // Pixels keep their stored words: the bitmap's rows are laid out as the file's.
    const std::size_t used = c.bits == 16 ? 6 : 12;
    EXPECT_EQ(Row(b, 0, used),
              std::vector<std::uint8_t>(fields.pixels.begin(),
                                        fields.pixels.begin() + static_cast<std::ptrdiff_t>(used)));
}

INSTANTIATE_TEST_SUITE_P(, BmpReadMasks, ::testing::ValuesIn(kMaskCases),
                         fixtures::CaseNameOfRow());

struct PaletteCase {
    const char* name;
    std::uint32_t headerSize;
    std::uint16_t bits;
    // The colour count written in the header, which may differ from the number of entries the file
    // really holds.
    std::uint32_t declared;
    int tableEntries;
    // Length expected after reading, never above 256: an 8-bit index cannot reach further, so a
    // table of 300 gives 256.
    std::size_t paletteLength;
};

TEST(BmpRead, PaletteAndDeclaredCount) {
    const PaletteCase cases[] = {
        {"8-bit, declared 0: the whole table", 40, 8, 0, 256, 256},
        {"8-bit, declared 0, short table", 40, 8, 0, 3, 3},
        {"8-bit, declared 16", 40, 8, 16, 16, 16},
        {"8-bit, declared 300 with 300 entries present", 40, 8, 300, 300, 256},
        {"4-bit, declared 2", 40, 4, 2, 2, 2},
        {"1-bit, declared 0", 40, 1, 0, 2, 2},
        {"1-bit in a V5 header", 124, 1, 2, 2, 2},
        {"8-bit core header, 3-byte entries", 12, 8, 0, 256, 256},
        {"4-bit core header", 12, 4, 0, 16, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpFields fields;
        fields.headerSize = c.headerSize;
        fields.width = 2;
        fields.height = 1;
        fields.bitCount = c.bits;
        fields.colorsUsed = c.declared;
        // The 12-byte core header goes with 3-byte table entries, the others with 4-byte ones.
        // Reading with the wrong step would shift every colour after the first.
        fields.table = RampTable(c.tableEntries, c.headerSize == 12 ? 3 : 4);
        // Two pixels fill one padded row of 4 bytes at 8, 4 and 1 bits alike, so one set of pixel
        // bytes serves every case.
        fields.pixels = {0x01, 0x00, 0x00, 0x00};
        TBitmap b;
        Load(fields, b);
        EXPECT_EQ(b.ColorsUsed(), c.declared);  // kept as declared, 0 included
        const auto palette = b.PaletteEntries();
        // Stops the test on a wrong length, since the loop below runs over the palette it was
        // given and would pass on an empty one.
        ASSERT_EQ(palette.size(), c.paletteLength);
        for (std::size_t i = 0; i < palette.size(); ++i) {
            // The casts wrap at 256 as bytes do: entry 200 is 200, 144 (400 - 256), 55.
            EXPECT_EQ(palette[i], (vcl::TPaletteEntry{static_cast<std::uint8_t>(i),
                                                      static_cast<std::uint8_t>(2 * i),
                                                      static_cast<std::uint8_t>(255 - i), 0}))
                << "entry " << i;
        }
    }
}

TEST(BmpRead, ColourTableOfADirectColourFileIsSkipped) {
    BmpFields fields;
    fields.width = 1;
    fields.height = 1;
    // The table sits between header and pixels although 24-bit pixels have no use for it. If the
    // reader took the pixels from right after the header, the row would show table bytes instead
    // of 1, 2, 3. The count survives, the palette doesn't.
    fields.colorsUsed = 2;
    fields.table = RampTable(2);
    fields.pixels = {1, 2, 3, 0};
    TBitmap b;
    Load(fields, b);
    EXPECT_EQ(b.PixelFormat(), vcl::pf24bit);
    EXPECT_EQ(b.ColorsUsed(), 2u);
    EXPECT_TRUE(b.PaletteEntries().empty());
    EXPECT_EQ(Row(b, 0, 3), (std::vector<std::uint8_t>{1, 2, 3}));
}

// Expected pictures as one string per row, top row first, one hex digit per pixel index.
std::vector<std::string> Indices(const TBitmap& b) {
    std::vector<std::string> rows;
    for (int y = 0; y < b.Height(); ++y) {
        std::string row;
        for (int x = 0; x < b.Width(); ++x) {
            const std::uint8_t* line = b.ScanLine(y);
            // At 4 bits a byte holds two pixels, the left one in its high half: 0x12 gives 1 for x
            // = 0 and 2 for x = 1. Any depth other than 8 is taken as 4, so 1-bit bitmaps don't
            // belong here.
            const int v =
                b.BitCount() == 8 ? line[x] : (x % 2 == 0 ? line[x / 2] >> 4 : line[x / 2] & 0xF);
            // Only the low four bits become a digit, so an 8-bit index of 0x12 would look like 2.
            // The 8-bit cases here keep their indices below 16.
            row += "0123456789ABCDEF"[v & 0xF];
        }
        rows.push_back(row);
    }
    return rows;
}

struct RleCase {
    const char* name;
    int bits;
    int width;
    int height;
    // The codes in file order, so the first row described is the bottom one, while the picture
    // below starts at the top.
    std::vector<std::uint8_t> data;
    std::vector<std::string> picture;
};

void PrintTo(const RleCase& row, std::ostream* out) {
    *out << row.name;
}

// In the delta case, 1 1 writes one pixel at the left of the bottom row, 0 2 1 1 moves from x = 1
// to x = 2 and one row up, and 2 2 fills x = 2 and 3, giving 0022 above 1000. Absolute runs are
// padded to an even number of bytes: three RLE8 indices need one pad byte, three RLE4 indices take
// two bytes and need none.
const RleCase kRleCases[] = {
    {"RLE8 runs and end of line", 8, 4, 2, {3, 5, 0, 0, 4, 7, 0, 1}, {"7777", "5550"}},
    {"RLE8 absolute run of odd length is padded",
     8,
     4,
     2,
     {0, 3, 1, 2, 3, 0, 1, 9, 0, 0, 0, 4, 4, 3, 2, 1, 0, 1},
     {"4321", "1239"}},
    {"RLE8 delta skips pixels and rows",
     8,
     4,
     3,
     {1, 1, 0, 2, 1, 1, 2, 2, 0, 1},
     {"0000", "0022", "1000"}},
    {"RLE8 end of bitmap leaves the rest 0", 8, 3, 3, {2, 6, 0, 1}, {"000", "000", "660"}},
    {"RLE8 without end of bitmap once every pixel is written",
     8,
     2,
     2,
     {2, 6, 0, 0, 2, 7},
     {"77", "66"}},
    {"RLE8 end of line on the last row before end of bitmap", 8, 2, 1, {2, 9, 0, 0, 0, 1}, {"99"}},
    {"RLE4 run alternates two indices", 4, 5, 1, {5, 0x12, 0, 1}, {"12121"}},
    {"RLE4 run continues in the middle of a byte",
     4,
     4,
     2,
     {0, 3, 0xAB, 0xC0, 1, 0xDD, 0, 0, 0, 4, 0x12, 0x34, 0, 1},
     {"1234", "ABCD"}},
    {"RLE4 absolute run of 5 indices is padded",
     4,
     5,
     2,
     {0, 5, 0xAB, 0xCD, 0xE0, 0, 0, 0, 0, 4, 0x12, 0x34, 0, 1},
     {"12340", "ABCDE"}},
    {"RLE4 delta", 4, 3, 2, {0, 2, 1, 1, 2, 0x55, 0, 1}, {"055", "000"}},
};

// The case's data as an RLE8 or RLE4 picture with a 16-entry ramp palette.
void LoadRle(const RleCase& c, TBitmap& b) {
    BmpFields fields;
    fields.width = c.width;
    fields.height = c.height;
    fields.bitCount = static_cast<std::uint16_t>(c.bits);
    // Compression 1 is RLE8 and 2 is RLE4; each is valid only with its own bit count.
    fields.compression = c.bits == 8 ? 1 : 2;
    // Sixteen entries cover every index in the cases at both depths, and RleData checks that the
    // palette has just this length.
    fields.table = RampTable(16);
    fields.pixels = c.data;
    Load(fields, b);
}

class RleData : public ::testing::TestWithParam<RleCase> {};

TEST_P(RleData, WithEveryCode) {
    const RleCase& c = GetParam();
    SCOPED_TRACE(c.name);
    TBitmap b;
    LoadRle(c, b);
    // The runs are expanded while reading, so the bitmap has an ordinary palette format with
    // nothing left of the compression.
    EXPECT_EQ(b.PixelFormat(), c.bits == 8 ? vcl::pf8bit : vcl::pf4bit);
    EXPECT_EQ(Indices(b), c.picture);
    EXPECT_EQ(b.PaletteEntries().size(), 16u);
}

INSTANTIATE_TEST_SUITE_P(BmpRead, RleData, ::testing::ValuesIn(kRleCases),
                         fixtures::CaseNameOfRow());

// Writers put the row padding inside the last run of a row; such runs are clipped to the row.
TEST(BmpRead, RunsPastTheEndOfTheirRowAreClipped) {
    // In the second case 0 0 leaves the bottom row empty, then a run of three and a run of two
    // meet a row of four: the fifth pixel is dropped and must not start the next row. A clipped
    // absolute run must still be stepped over whole, padding included, or its leftover indices
    // would be taken for codes.
    const RleCase cases[] = {
        {"RLE8 run", 8, 2, 2, {3, 1, 0, 0, 2, 2, 0, 1}, {"22", "11"}},
        {"RLE8 run after a first one",
         8,
         4,
         4,
         {0, 0, 3, 1, 2, 1, 0, 1},
         {"0000", "0000", "1111", "0000"}},
        {"RLE8 absolute run", 8, 2, 1, {0, 3, 1, 2, 3, 0}, {"12"}},
        {"RLE8 runs on a row already full", 8, 3, 1, {3, 4, 2, 5, 0, 3, 1, 1, 1, 0, 0, 1}, {"444"}},
        {"RLE4 run", 4, 3, 1, {4, 0x12, 0, 1}, {"121"}},
        {"RLE4 absolute run", 4, 3, 1, {0, 4, 0x12, 0x34, 0, 1}, {"123"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap b;
        LoadRle(c, b);
        EXPECT_EQ(Indices(b), c.picture);
    }
}

TEST(BmpRead, SizeImageBoundsRunLengthData) {
    // Only the declared 4 bytes belong to the picture; what follows is not read as runs.
    BmpFields fields;
    fields.width = 2;
    fields.height = 1;
    fields.bitCount = 8;
    fields.compression = 1;
    // The declared size makes Load expect the stream 4 bytes before the end of the file, with the
    // four 9s unread.
    fields.sizeImage = 4;
    fields.table = RampTable(2);
    fields.pixels = {2, 1, 0, 1, 9, 9, 9, 9};
    TBitmap b;
    Load(fields, b);
    EXPECT_EQ(Indices(b), (std::vector<std::string>{"11"}));
}

}  // namespace
