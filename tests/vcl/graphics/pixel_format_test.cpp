/*
 * Checks the arithmetic and the pixel packing on which bitmap rows rest. Two table-driven suites
 * run once per row: one compares row sizes, the other writes pixels, compares the bytes and reads
 * them back. The plain tests at the end cover refused sizes and the facts about each format. The
 * expected bytes are written out by hand, so a writer and a reader that share the same mistake
 * cannot pass.
 */
#include "vcl/pixel_format.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "graphics/pixel_convert.h"

namespace {

struct RowCase {
    int bits;
    int width;
    std::size_t bytes;
};

// Bits are rounded up to whole 32-bit units: 33 pixels of 1 bit need two units, so 8 bytes, and
// 257 pixels of 24 bits take 771 bytes, padded to 772. A width of 0 is valid and gives 0.
const RowCase kRowCases[] = {
    {1, 1, 4},  {1, 32, 4}, {1, 33, 8}, {4, 7, 4},   {4, 9, 8},      {8, 3, 4},   {8, 5, 8},
    {16, 1, 4}, {16, 3, 8}, {24, 1, 4}, {24, 3, 12}, {24, 257, 772}, {32, 3, 12}, {24, 0, 0},
};

class PixelFormatRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(PixelFormatRows, ArePaddedToFourBytes) {
    const RowCase& c = GetParam();
    EXPECT_EQ(vcl::BytesPerRow(c.bits, c.width), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(, PixelFormatRows, ::testing::ValuesIn(kRowCases),
                         [](const ::testing::TestParamInfo<RowCase>& row) {
                             // The test framework accepts just letters, digits and underscores in
                             // these names, and they must be unique within the suite.
                             return std::to_string(row.param.bits) + "_bit_" +
                                    std::to_string(row.param.width) + "_wide";
                         });

// Every packed layout against the bytes it must be: indices with the leftmost pixel in the high
// bits, words little-endian, 24 and 32 bits in B, G, R (and the fourth byte) order. The
// toolkit's pixel reader and writer, which the tests use to make and read rows, are held to them.
struct PackedCase {
    const char* name;
    int bits;
    std::vector<std::uint32_t> values;
    std::vector<std::uint8_t> bytes;
};

// In the 1 bit row the first eight pixels, 10110001, make 0xB1. The last three, 101, fill the high
// end of the next byte, 0xA0, and its five unused bits stay 0.
const PackedCase kPackedCases[] = {
    {"1_bit", 1, {1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1}, {0xB1, 0xA0}},
    {"4_bit", 4, {0x1, 0x2, 0xA, 0xF, 0x7}, {0x12, 0xAF, 0x70}},
    {"8_bit", 8, {0x00, 0x7F, 0xFF}, {0x00, 0x7F, 0xFF}},
    {"15_or_16_bit", 16, {0x7C00, 0x001F, 0x1234}, {0x00, 0x7C, 0x1F, 0x00, 0x34, 0x12}},
    {"24_bit", 24, {0x010203, 0xFFEEDD}, {0x03, 0x02, 0x01, 0xDD, 0xEE, 0xFF}},
    {"32_bit", 32, {0xFF010203, 0x00ABCDEF}, {0x03, 0x02, 0x01, 0xFF, 0xEF, 0xCD, 0xAB, 0x00}},
};

class PackedPixels : public ::testing::TestWithParam<PackedCase> {};

TEST_P(PackedPixels, AreStoredAsTheseBytes) {
    const PackedCase& c = GetParam();
    const int width = static_cast<int>(c.values.size());
    std::vector<std::uint8_t> written(c.bytes.size() + 1, 0);
    written.back() = 0x5A;  // beyond the pixels: never written
    for (int x = 0; x < width; ++x) {
        // The range is half-open, so x to x + 1 writes a single pixel.
        vcl::FillPixelValues(written.data(), x, x + 1, c.values[static_cast<std::size_t>(x)],
                             c.bits);
    }
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.end() - 1), c.bytes);
    EXPECT_EQ(written.back(), 0x5A);
    for (int x = 0; x < width; ++x) {
        EXPECT_EQ(vcl::ReadPixelValue(c.bytes.data(), x, c.bits),
                  c.values[static_cast<std::size_t>(x)])
            << "pixel " << x;
    }
    // One value over a span is the same as pixel by pixel, whatever was there before.
    std::vector<std::uint8_t> span(c.bytes);
    std::vector<std::uint8_t> each(c.bytes);
    // Starting at pixel 1 leaves pixel 0 alone. At 1 and 4 bits the two share a byte, so the fill
    // has to keep the neighbouring bits.
    vcl::FillPixelValues(span.data(), 1, width, c.values[0], c.bits);
    for (int x = 1; x < width; ++x)
        vcl::FillPixelValues(each.data(), x, x + 1, c.values[0], c.bits);
    EXPECT_EQ(span, each);
    EXPECT_EQ(vcl::ReadPixelValue(span.data(), width - 1, c.bits), c.values[0]);
}

INSTANTIATE_TEST_SUITE_P(, PackedPixels, ::testing::ValuesIn(kPackedCases),
                         [](const ::testing::TestParamInfo<PackedCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(PixelFormat, OversizedOrNegativeRowsAreRefused) {
    EXPECT_FALSE(vcl::BytesPerRow(32, std::numeric_limits<int>::max()));
    EXPECT_FALSE(vcl::BytesPerRow(24, -1));
    EXPECT_FALSE(vcl::BytesPerRow(0, 10));
    // The rows alone would take 3 * 2^40 bytes, well above the 2^32 passed as the limit.
    EXPECT_FALSE(vcl::CheckedImageBytes(24, 1 << 20, 1 << 20, std::size_t{1} << 32));
    // Three pixels take 9 bytes, padded to 12, and two such rows make 24.
    EXPECT_EQ(vcl::CheckedImageBytes(24, 3, 2), 24u);
}

TEST(PixelFormat, FactsPerFormat) {
    struct Row {
        vcl::TPixelFormat format;
        int bits;
        int palette;
    };
    const Row rows[] = {{vcl::pfDevice, 24, 0}, {vcl::pf1bit, 1, 2},   {vcl::pf4bit, 4, 16},
                        {vcl::pf8bit, 8, 256},  {vcl::pf15bit, 16, 0}, {vcl::pf16bit, 16, 0},
                        {vcl::pf24bit, 24, 0},  {vcl::pf32bit, 32, 0}, {vcl::pfCustom, 0, 0}};
    for (const auto& r : rows) {
        EXPECT_EQ(vcl::BitsPerPixel(r.format), r.bits);
        EXPECT_EQ(vcl::PaletteCapacity(r.format), r.palette);
    }
    EXPECT_TRUE(vcl::IsValidPixelFormat(8));
    EXPECT_FALSE(vcl::IsValidPixelFormat(9));
    EXPECT_FALSE(vcl::IsValidPixelFormat(-1));
}

}  // namespace
