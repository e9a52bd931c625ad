// Malformed and hostile BMP files: each is refused with EInvalidGraphic and a message that says
// what is wrong, before any pixel buffer is allocated, and the target bitmap is left as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "case_name.h"
#include "codecs/decoders.h"
#include "reader_harness.h"
#include "vcl/bitmap.h"
#include "vcl/bmp.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"

namespace {

using bmptest::BmpFields;
using bmptest::BuildBmp;
using bmptest::RampTable;

// The reader's message for `file`, or "loaded" when it was accepted; through the checking sink,
// both ways of delivering rows.
std::string Refusal(const std::vector<std::uint8_t>& file, const vcl::TImageLimits& limits = {}) {
    // An empty refusal stands for success. Turning it into "loaded" lets a test compare one string
    // and shows plainly when a bad file got through.
    const std::string refusal = codectest::Decode(file, limits, vcl::DecodeBmp).refusal;
    return refusal.empty() ? "loaded" : refusal;
}

// An uncompressed picture of one repeated byte, with the pixel data its size calls for. The height
// must be positive here, since it is converted to an unsigned size; tests that want a bad size
// change the field afterwards through With.
BmpFields Valid24(int width, int height) {
    BmpFields s;
    s.width = width;
    s.height = height;
    // Rows are padded to a multiple of 4 bytes: width 2 needs 6, and (6 + 3) / 4 * 4 gives 8, so a
    // 2x2 picture has 16 bytes of pixels.
    s.pixels.assign(
        static_cast<std::size_t>((width * 3 + 3) / 4 * 4) * static_cast<std::size_t>(height), 0x40);
    return s;
}

// The data is a list of byte pairs: a count and a value make a run, while a leading 0 is an
// escape. 0,0 ends the line, 0,1 ends the bitmap, 0,2 is followed by a step right and a step up,
// and 0,n with n of 3 or more introduces n literal pixels padded to an even number of bytes. No
// size is computed from width and height, so they may be negative or huge.
BmpFields Rle8(int width, int height, std::vector<std::uint8_t> data) {
    BmpFields s;
    s.width = width;
    s.height = height;
    s.bitCount = 8;
    s.compression = 1;
    s.table = RampTable(4);
    s.pixels = std::move(data);
    return s;
}

// Same codes, but a value byte holds two pixels of 4 bits, and counts are in pixels: three literal
// pixels take two bytes.
BmpFields Rle4(int width, int height, std::vector<std::uint8_t> data) {
    BmpFields s = Rle8(width, height, std::move(data));
    s.bitCount = 4;
    s.compression = 2;
    return s;
}

// Changes a copy of the fields before the file is built. The pixel data keeps the length it had,
// which is how a header comes to contradict its contents: 40000x40000 set on a 2x2 picture still
// leaves 16 bytes of pixels.
BmpFields With(BmpFields s, const std::function<void(BmpFields&)>& change) {
    change(s);
    return s;
}

// For sizes up to the file's own; a larger one would append zero bytes instead of cutting.
std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> file, std::size_t size) {
    file.resize(size);
    return file;
}

// One bad file and the complaint it must cause; the name becomes part of the test's name.
struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    const char* message;  // a part of the message that says what is wrong
};

// Rows start from a file that would load and bend a field or cut the end, so that the expected
// message can be pinned to that fault. When adding a row, keep its other fields valid, or an
// earlier check may answer first.
std::vector<Case> MalformedFiles() {
    // 70 bytes: 14 of file header, 40 of info header and 16 of pixels. Cutting at 9 ends inside
    // the first, 16 leaves two bytes of the second and 30 ends inside it; 8 bytes less loses one
    // padded row, and one byte less leaves 15.
    const auto valid = BuildBmp(Valid24(2, 2));
    // Messages number rows from the top although the data fills them from the bottom. In a 2x3
    // RLE8 picture, {2, 6, 0, 0} fills row 2 and ends the line, so rows 0 to 1 are missing. In the
    // 2x2 delta row, {1, 1} moves to column 1 and the step of 2 lands at 3, past the width. In a
    // one-row picture a single end-of-line code is tolerated; what follows it, a run or a second
    // end of line, is refused. With sizeImage 4 the valid codes after the fourth byte do not
    // count.
    return {
        {"empty file", {}, "file of 0 bytes is too short for a bitmap file header"},
        {"truncated file header", Truncated(valid, 9), "file of 9 bytes is too short"},
        {"bad magic", BuildBmp(With(Valid24(2, 2), [](BmpFields& s) { s.magic[1] = 'A'; })),
         "not a bitmap file: it starts with 0x42 0x41 instead of \"BM\""},
        {"no info header", Truncated(valid, 16), "file ends before the bitmap info header"},
        {"truncated info header", Truncated(valid, 30),
         "file ends inside the 40-byte bitmap info header"},
        {"unknown header size",
         BuildBmp(With(Valid24(2, 2), [](BmpFields& s) { s.headerSize = 48; })),
         "unsupported bitmap info header size 48"},
        {"two planes", BuildBmp(With(Valid24(2, 2), [](BmpFields& s) { s.planes = 2; })),
         "bitmap header declares 2 colour planes instead of 1"},
        {"bit count 7", BuildBmp(With(Valid24(2, 2), [](BmpFields& s) { s.bitCount = 7; })),
         "unsupported bit count 7"},
        {"bit count 0", BuildBmp(With(Valid24(2, 2), [](BmpFields& s) { s.bitCount = 0; })),
         "unsupported bit count 0"},
        {"16-bit core header",
         BuildBmp(With(Valid24(2, 2), [](BmpFields& s) { s.headerSize = 12, s.bitCount = 16; })),
         "a core bitmap header cannot hold 16-bit pixels"},
        {"embedded JPEG", BuildBmp(With(Valid24(2, 2), [](BmpFields& s) { s.compression = 4; })),
         "unsupported bitmap compression 4 (embedded JPEG)"},
        {"unknown compression",
         BuildBmp(With(Valid24(2, 2), [](BmpFields& s) { s.compression = 77; })),
         "unsupported bitmap compression 77"},
        {"RLE8 on 4 bits", BuildBmp(With(Rle8(2, 2, {0, 1}), [](BmpFields& s) { s.bitCount = 4; })),
         "RLE8 compression needs 8 bits per pixel, not 4"},
        {"RLE4 on 8 bits", BuildBmp(With(Rle4(2, 2, {0, 1}), [](BmpFields& s) { s.bitCount = 8; })),
         "RLE4 compression needs 4 bits per pixel, not 8"},
        {"bit fields on 24 bits",
         BuildBmp(With(Valid24(2, 2),
                       [](BmpFields& s) {
                           // The masks are single, separate bits, so the bit count of 24 is the
                           // one thing wrong with them.
                           s.compression = 3, s.masks = {1, 2, 4};
                       })),
         "bit-field compression needs 16 or 32 bits per pixel, not 24"},
        {"zero width", BuildBmp(With(Valid24(2, 2), [](BmpFields& s) { s.width = 0; })),
         "bitmap header declares width 0, not a positive one"},
        {"negative width", BuildBmp(With(Valid24(2, 2), [](BmpFields& s) { s.width = -5; })),
         "bitmap header declares width -5"},
        {"zero height", BuildBmp(With(Valid24(2, 2), [](BmpFields& s) { s.height = 0; })),
         "bitmap header declares height 0"},
        {"most negative height",
         BuildBmp(With(Valid24(2, 2), [](BmpFields& s) { s.height = INT32_MIN; })),
         "impossible height"},
        {"top-down RLE", BuildBmp(Rle8(2, -2, {0, 1})), "RLE8 bitmap cannot be stored top-down"},
        {"row too wide to exist",
         BuildBmp(With(Valid24(2, 2), [](BmpFields& s) { s.width = INT32_MAX, s.bitCount = 32; })),
         "bitmap width 2147483647 is too large"},
        {"lying dimensions",
         BuildBmp(With(Valid24(2, 2), [](BmpFields& s) { s.width = s.height = 40000; })),
         "bitmap header declares 40000x40000 pixels but the file holds 16 bytes of pixel data"},
        {"one row short", Truncated(valid, valid.size() - 8),
         "bitmap header declares 2x2 pixels but the file holds 8 bytes of pixel data, not the 16"},
        {"one byte short", Truncated(valid, valid.size() - 1),
         "the file holds 15 bytes of pixel data, not the 16 its rows need"},
        {"offset past the end",
         BuildBmp(With(Valid24(2, 2), [](BmpFields& s) { s.pixelOffset = 5000; })),
         "pixel data offset 5000 lies past the end of the file (70 bytes)"},
        {"offset inside the headers",
         BuildBmp(With(Valid24(2, 2), [](BmpFields& s) { s.pixelOffset = 20; })),
         "pixel data offset 20 lies inside the headers, which end at 54"},
        {"offset zero", BuildBmp(With(Valid24(2, 2), [](BmpFields& s) { s.pixelOffset = 0; })),
         "pixel data offset 0 lies inside the headers"},
        {"palette past the end",
         BuildBmp(With(Rle8(2, 1, {0, 1}),
                       [](BmpFields& s) { s.colorsUsed = 300, s.table = RampTable(3); })),
         "palette of 300 entries in an 8-bit bitmap but the file holds 12 bytes of colour table"},
        {"absurd colour table in a 24-bit file",
         BuildBmp(With(Valid24(2, 2), [](BmpFields& s) { s.colorsUsed = 0xFFFFFFFF; })),
         "colour table of 4294967295 entries in a 24-bit bitmap but the file holds 0 bytes"},
        {"masks cut off",
         Truncated(
             BuildBmp(With(Valid24(1, 1),
                           [](BmpFields& s) {
                               // Three 4-byte masks follow the headers, from byte 54 to 66.
                               // Cutting at 60 leaves one and a half of them; the values
                               // themselves are a valid 5-6-5 layout.
                               s.bitCount = 16, s.compression = 3, s.masks = {0xF800, 0x7E0, 0x1F};
                           })),
             60),
         "file ends inside the bit-field masks"},
        {"mask with a gap",
         BuildBmp(With(Valid24(1, 1),
                       [](BmpFields& s) {
                           // 0x5 is binary 101, with a hole at bit 1. It shares no bit with the
                           // other two masks, so the overlap check cannot be what refuses it.
                           s.bitCount = 32, s.compression = 3, s.masks = {0xFF0000, 0x5, 0xF0};
                       })),
         "green bit-field mask 0x5 is not one run of bits"},
        {"mask wider than the pixel",
         BuildBmp(With(Valid24(1, 1),
                       [](BmpFields& s) {
                           // 0x10000 is bit 16, while a 16-bit pixel ends at bit 15. It is one run
                           // and overlaps nothing.
                           s.bitCount = 16, s.compression = 3, s.masks = {0xF800, 0x7E0, 0x10000};
                       })),
         "blue bit-field mask 0x10000 does not fit in 16-bit pixels"},
        {"overlapping masks",
         BuildBmp(With(Valid24(1, 1),
                       [](BmpFields& s) {
                           // Green covers bits 8 to 23 and red 16 to 23, so they share eight bits.
                           // Each mask is a single run and fits in 32 bits, which leaves the
                           // overlap as the fault.
                           s.bitCount = 32, s.compression = 3, s.masks = {0xFF0000, 0xFFFF00, 0xFF};
                       })),
         "bit-field masks 0xFF0000, 0xFFFF00 and 0xFF overlap"},
        {"RLE8 run past the last row", BuildBmp(Rle8(2, 1, {0, 0, 1, 1})),
         "RLE8 run passes the last row"},
        {"RLE8 end of line past the last row", BuildBmp(Rle8(2, 1, {0, 0, 0, 0})),
         "RLE8 end-of-line code passes the last row"},
        {"RLE8 delta past the row", BuildBmp(Rle8(2, 2, {1, 1, 0, 2, 2, 0})),
         "RLE8 delta passes the end of row 1"},
        {"RLE8 delta past the last row", BuildBmp(Rle8(2, 2, {0, 2, 1, 5})),
         "RLE8 delta passes the last row"},
        {"RLE8 data cut inside a run", BuildBmp(Rle8(2, 2, {2, 1, 1})),
         "RLE8 data ends inside a run"},
        {"RLE8 data cut inside a delta", BuildBmp(Rle8(2, 2, {0, 2, 1})),
         "RLE8 data ends inside a delta code"},
        {"RLE8 data cut inside an absolute run", BuildBmp(Rle8(8, 1, {0, 4, 1, 2})),
         "RLE8 data ends inside an absolute run"},
        {"RLE8 absolute run without its padding", BuildBmp(Rle8(8, 1, {0, 3, 1, 2, 3})),
         "RLE8 data ends inside an absolute run"},
        {"RLE4 absolute run cut short", BuildBmp(Rle4(8, 1, {0, 3, 0x12})),
         "RLE4 data ends inside an absolute run"},
        {"RLE8 data ends before the end of bitmap", BuildBmp(Rle8(3, 2, {2, 6})),
         "RLE8 data ends before the end-of-bitmap code, with rows 0 to 1 not filled"},
        {"RLE8 data ends after an end of line", BuildBmp(Rle8(2, 3, {2, 6, 0, 0})),
         "RLE8 data ends before the end-of-bitmap code, with rows 0 to 1 not filled"},
        {"RLE4 data ends inside the top row", BuildBmp(Rle4(4, 2, {4, 0x12, 0, 0, 3, 0x34})),
         "RLE4 data ends before the end-of-bitmap code, with row 0 not filled"},
        {"RLE8 data ends where its declared size says",
         BuildBmp(
             With(Rle8(2, 2, {2, 1, 0, 0, 2, 1, 0, 1}), [](BmpFields& s) { s.sizeImage = 4; })),
         "RLE8 data ends before the end-of-bitmap code, with row 0 not filled"},
        {"RLE size beyond the file",
         BuildBmp(With(Rle8(2, 2, {0, 1}), [](BmpFields& s) { s.sizeImage = 100; })),
         "RLE8 data of 100 bytes declared but the file holds 2 bytes of pixel data"},
    };
}

class BmpMalformedFile : public ::testing::TestWithParam<Case> {};

// Looks for the expected text anywhere in the message, so rows can leave out the parts that do not
// matter to them. An accepted file gives "loaded", which contains none of the expected texts and
// so fails.
TEST_P(BmpMalformedFile, EachFaultIsRefusedWithItsOwnMessage) {
    const Case& c = GetParam();
    const std::string message = Refusal(c.file);
    EXPECT_NE(message.find(c.message), std::string::npos)
        << "expected: " << c.message << "\n  got:      " << message;
}

// Each row becomes a test of its own, so one failing file does not hide the others.
INSTANTIATE_TEST_SUITE_P(, BmpMalformedFile, ::testing::ValuesIn(MalformedFiles()),
                         fixtures::CaseNameOfRow());

TEST(BmpMalformed, PixelLimitIsCheckedBeforeAllocating) {
    // RLE data is small but its picture is large, so only the limit stands between it and a
    // large allocation. (The readers' table holds every format's plain picture to the limit.)
    const vcl::TImageLimits small{100};
    // 30000 x 30000 is 900,000,000 pixels, above 268,435,456. The data {0, 1} is just the
    // end-of-bitmap code. An uncompressed file would not do here: the "lying dimensions" row shows
    // that one refused for its missing pixel data even under the default limit.
    EXPECT_EQ(Refusal(BuildBmp(Rle8(30000, 30000, {0, 1}))),
              "the BMP header declares 30000x30000 pixels, more than the limit of 268435456");
    // 40 x 10 is 400 pixels, over the limit of 100, yet the message is about the row order: that
    // check comes before the limit.
    EXPECT_EQ(Refusal(BuildBmp(Rle8(40, -10, {0, 1})), small),
              "RLE8 bitmap cannot be stored top-down");
}

// 256,000,000 pixels stay under the default limit of 268,435,456, so the size alone does not
// refuse this file. The delta {0, 2, 255, 255} moves within the picture, and the final 7 is a run
// count without its value.
TEST(BmpMalformed, BadRunLengthDataIsFoundBeforeThePictureIsAllocated) {
    // 16000 x 16000 8-bit pixels would be 256 MB; the cut-off run is found first.
    EXPECT_EQ(Refusal(BuildBmp(Rle8(16000, 16000, {0, 2, 255, 255, 7}))),
              "RLE8 data ends inside a run");
}

// Gives the target a format, size, colour count and pixel value that the refused file does not
// share, so a reader that changed the bitmap before it had finished checking would show up in one
// of the comparisons.
TEST(BmpMalformed, TargetBitmapIsUntouchedWhenAFileIsRefused) {
    vcl::TBitmap b;
    b.SetPixelFormat(vcl::pf8bit);
    b.SetSize(3, 2);
    b.ScanLine(0)[0] = 42;
    b.SetColorsUsed(7);
    // A 5x5 picture has 16-byte rows, 80 bytes in all. Cutting the file at 70 leaves intact
    // headers and just one row, so the refusal comes from the pixel data.
    const auto file = Truncated(BuildBmp(Valid24(5, 5)), 70);
    vcl::TBytesStream stream(file);
    EXPECT_THROW(vcl::ReadBmp(stream, b), vcl::EInvalidGraphic);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.PixelFormat(), vcl::pf8bit);
    EXPECT_EQ(b.ColorsUsed(), 7u);
    EXPECT_EQ(b.ScanLine(0)[0], 42);
}

}  // namespace

namespace codectest {

// Bottom-up, 24 bits, rows padded: every cut is inside the headers or the pixels.
std::vector<ReaderCase> BmpReaderCases() {
    // Describes a valid file for the tests that all readers share. The width and height given here
    // must agree with the ones passed to Valid24.
    ReaderCase row;
    row.name = "BMP";
    // A row of 11 pixels takes 33 bytes and 3 of padding, so the file has 54 bytes of headers and
    // 360 of pixels. Being a function, it builds a new file on each call.
    row.make = [] { return BuildBmp(Valid24(11, 10)); };
    row.width = 11;
    row.height = 10;
    row.decoder = vcl::DecodeBmp;
    return {row};
}

}  // namespace codectest
