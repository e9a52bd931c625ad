// OS/2 2.x bitmaps: the 64-byte info header holds the 40-byte one's fields and then fields a
// picture does not need; its compressions 3 and 4 mean Huffman 1D and RLE24, not bit fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmp_builder.h"
#include "case_name.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace {

using bmptest::BmpFields;
using bmptest::BuildBmp;

// The 40 common bytes and 24 more; it serves both as the header's own size field and as the end of
// those extra bytes.
constexpr std::uint32_t kOs2HeaderSize = 64;

// A 3x2 picture of each kind OS/2 2.x writes; palette pictures use RampTable's colours.
struct Os2Case {
    const char* name;
    BmpFields fields;
    vcl::TPixelFormat format;
    // Given by hand as stored bytes, so palette rows hold indices rather than colours, packed two
    // to a byte at 4 bits.
    std::vector<std::uint8_t> topRow;  // the bitmap's row 0, padding left out
};

// The size is fixed at 3x2, so uncompressed pixels must be two padded rows: 12 bytes each at 24
// bits, 4 at 8 or 4 bits. tableEntries is 0 for pictures without a palette.
BmpFields Os2(std::uint16_t bitCount, std::uint32_t compression, std::vector<std::uint8_t> pixels,
              int tableEntries) {
    BmpFields s;
    s.headerSize = kOs2HeaderSize;
    s.width = 3;
    s.height = 2;
    s.bitCount = bitCount;
    s.compression = compression;
    s.table = bmptest::RampTable(tableEntries);
    s.pixels = std::move(pixels);
    return s;
}

std::vector<Os2Case> Os2Cases() {
    // In the RLE4 row, the run {3, 0x30} alternates its two halves and gives pixels 3, 0, 3.
    // Packed, that is 0x30, 0x30, the last half byte being unused.
    return {
        // Bottom row first: the top row is the second one stored.
        {"24 bit",
         Os2(24, 0,
             {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0}, 0),
         vcl::pf24bit,
         {10, 11, 12, 13, 14, 15, 16, 17, 18}},
        {"8-bit palette", Os2(8, 0, {0, 1, 2, 0, 3, 4, 5, 0}, 6), vcl::pf8bit, {3, 4, 5}},
        {"4-bit palette",
         Os2(4, 0, {0x01, 0x20, 0, 0, 0x34, 0x50, 0, 0}, 6),
         vcl::pf4bit,
         {0x34, 0x50}},
        {"RLE8", Os2(8, 1, {3, 1, 0, 0, 3, 2, 0, 1}, 4), vcl::pf8bit, {2, 2, 2}},
        {"RLE4", Os2(4, 2, {3, 0x12, 0, 0, 3, 0x30, 0, 1}, 4), vcl::pf4bit, {0x30, 0x30}},
    };
}

class BmpOs2Kind : public ::testing::TestWithParam<Os2Case> {};

// Checks the picture twice: against bytes written by hand, and against the same fields under a
// 40-byte header. The first catches an error both header paths would share, the second covers the
// palette and the bottom row too.
TEST_P(BmpOs2Kind, DecodesAsTheSameFileWithAFortyByteHeader) {
    const Os2Case& c = GetParam();
    const auto os2 = BuildBmp(c.fields);
    BmpFields windows = c.fields;
    // Nothing else differs between the two files, so any difference in the result comes from the
    // header.
    windows.headerSize = 40;
    const auto reference = BuildBmp(windows);

    vcl::TBitmap ours;
    vcl::TBytesStream stream(os2);
    const vcl::TPictureReport report = vcl::ReadPicture(stream, ours);
    EXPECT_EQ(report.Facts.Format, vcl::TPictureFormat::Bmp);
    EXPECT_TRUE(report.Warnings.empty());
    ASSERT_EQ(ours.PixelFormat(), c.format);
    ASSERT_EQ(ours.Width(), 3);
    ASSERT_EQ(ours.Height(), 2);
    EXPECT_EQ(std::vector<std::uint8_t>(ours.ScanLine(0), ours.ScanLine(0) + c.topRow.size()),
              c.topRow);

    vcl::TBitmap theirs;
    vcl::TBytesStream referenceStream(reference);
    vcl::ReadPicture(referenceStream, theirs);
    EXPECT_EQ(ours.PaletteEntries(), theirs.PaletteEntries());
    for (int y = 0; y < 2; ++y) {
        // Compares the whole stored row, beyond the bytes that topRow lists.
        EXPECT_EQ(
            std::vector<std::uint8_t>(ours.ScanLine(y), ours.ScanLine(y) + ours.RowBytes()),
            std::vector<std::uint8_t>(theirs.ScanLine(y), theirs.ScanLine(y) + theirs.RowBytes()));
    }
}

INSTANTIATE_TEST_SUITE_P(, BmpOs2Kind, ::testing::ValuesIn(Os2Cases()), fixtures::CaseNameOfRow());

// Goes through ReadPicture, so the file must also be recognised as a bitmap first. Exceptions of
// other types are not caught and fail the test.
std::string Refusal(const std::vector<std::uint8_t>& file) {
    vcl::TBytesStream stream(file);
    vcl::TBitmap bitmap;
    try {
        vcl::ReadPicture(stream, bitmap);
    } catch (const vcl::EInvalidGraphic& e) {
        return e.what();
    }
    return "loaded";
}

// Overwrites bytes 54 to 77, the 24 that follow the common fields, with a value that is not zero.
// The first pixel of the top row must still be index 3.
TEST(BmpOs2, FieldsAfterTheFortyBytesDoNotChangeThePicture) {
    auto file = BuildBmp(Os2(8, 0, {0, 1, 2, 0, 3, 4, 5, 0}, 6));
    // Units, reserved, recording, rendering, the two rendering sizes, encoding and identifier.
    for (std::size_t at = 14 + 40; at < 14 + kOs2HeaderSize; ++at) file[at] = 0x5A;
    vcl::TBitmap bitmap;
    vcl::TBytesStream stream(file);
    vcl::ReadPicture(stream, bitmap);
    EXPECT_EQ(bitmap.ScanLine(0)[0], 3);
}

TEST(BmpOs2, ItsOwnCompressionsAndCutHeadersAreRefusedByName) {
    struct Row {
        const char* name;
        std::vector<std::uint8_t> file;
        const char* message;
    };
    auto cut = BuildBmp(Os2(24, 0, std::vector<std::uint8_t>(24, 1), 0));
    // Leaves 50 of the header's 64 bytes: enough for the 40 common ones, so a reader that checked
    // for no more than those would miss the cut.
    cut.resize(14 + 50);
    const Row rows[] = {
        {"Huffman 1D", BuildBmp(Os2(1, 3, {0, 0, 0, 0, 0, 0, 0, 0}, 2)),
         "unsupported OS/2 bitmap compression 3 (Huffman 1D)"},
        {"RLE24", BuildBmp(Os2(24, 4, {3, 1, 2, 3, 0, 1}, 0)),
         "unsupported OS/2 bitmap compression 4 (RLE24)"},
        {"cut inside the header", cut, "file ends inside the 64-byte bitmap info header"},
        {"lying size",
         [] {
             BmpFields s = Os2(24, 0, std::vector<std::uint8_t>(24, 1), 0);
             // Set after the 24 bytes of pixels were chosen for 3x2, so the header asks for far
             // more than the file holds.
             s.width = s.height = 30000;
             return BuildBmp(s);
         }(),
         "30000x30000 pixels but the file holds 24 bytes of pixel data"},
    };
    for (const Row& row : rows) {
        // Puts the row's name into a failure message; the loop then goes on to the remaining rows.
        SCOPED_TRACE(row.name);
        const std::string message = Refusal(row.file);
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
    }
}

}  // namespace
