/*
 * Checks that the palette indices of a bitmap are counted correctly at 1, 4 and 8 bits per pixel,
 * and that formats without a palette yield an empty result. The parameterized test writes known
 * indices into the rows and keeps its own tally to compare with.
 */
#include "hgm/palette_usage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/pixel_convert.h"
#include "vcl/bitmap.h"
#include "vcl/pixel_format.h"

namespace {

struct FormatCase {
    vcl::TPixelFormat format;
    int bits;
};

class PaletteUsage : public testing::TestWithParam<FormatCase> {};

// Indices written straight into the rows, odd widths included so that the packed last byte of a
// row is read correctly, and counted back from the same rows by hand.
TEST_P(PaletteUsage, CountsEveryIndexOfTheRows) {
    // One entry per possible index, 2, 16 or 256, so indices that no pixel uses must come back as
    // zeros.
    const auto [format, bits] = GetParam();
    for (const int width : {1, 7, 9, 33}) {
        SCOPED_TRACE(width);
        vcl::TBitmap bmp;
        bmp.SetPixelFormat(format);
        bmp.SetSize(width, 3);
        const std::uint32_t values = 1u << bits;
        std::vector<std::uint64_t> want(values);
        for (int y = 0; y < 3; ++y) {
            std::uint8_t* row = bmp.ScanLine(y);
            for (int x = 0; x < width; ++x) {
                // Neighbouring pixels get different indices, so a swapped bit or nibble order
                // inside a byte would show at odd widths. At 4 bits, x = 3 and y = 0 give 21 % 16
                // = 5.
                const std::uint32_t index = (static_cast<std::uint32_t>(x * 7 + y * 3)) % values;
                vcl::FillPixelValues(row, x, x + 1, index, bits);
                ++want[index];
            }
        }
        EXPECT_EQ(hgm::CountPaletteIndices(bmp), want);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PaletteUsage,
                         testing::Values(FormatCase{vcl::pf1bit, 1}, FormatCase{vcl::pf4bit, 4},
                                         FormatCase{vcl::pf8bit, 8}));

TEST(PaletteUsageOther, FormatsWithoutAPaletteGiveNothing) {
    for (const auto format : {vcl::pf15bit, vcl::pf16bit, vcl::pf24bit, vcl::pf32bit}) {
        vcl::TBitmap bmp;
        bmp.SetPixelFormat(format);
        bmp.SetSize(2, 2);
        EXPECT_TRUE(hgm::CountPaletteIndices(bmp).empty());
    }
}

}  // namespace
