#include "vcl/pixel_format.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>

namespace {

struct RowCase {
    int bits;
    int width;
    std::size_t bytes;
};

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
                             return std::to_string(row.param.bits) + "_bit_" +
                                    std::to_string(row.param.width) + "_wide";
                         });

TEST(PixelFormat, OversizedOrNegativeRowsAreRefused) {
    EXPECT_FALSE(vcl::BytesPerRow(32, std::numeric_limits<int>::max()));
    EXPECT_FALSE(vcl::BytesPerRow(24, -1));
    EXPECT_FALSE(vcl::BytesPerRow(0, 10));
    EXPECT_FALSE(vcl::CheckedImageBytes(24, 1 << 20, 1 << 20, std::size_t{1} << 32));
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
