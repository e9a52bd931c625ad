// Thumbnail: the box filter's blocks, the size bounds, and rows fed out of order.
#include "report/thumbnail.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vcl/bitmap.h"
#include "vcl/pixel_format.h"

namespace {

using hgm::cli::Thumbnail;

struct SizeRow {
    const char* name;
    int width, height, maxSide;
    int thumbWidth, thumbHeight;
};

const SizeRow kSizeRows[] = {
    {"SmallerThanTheBoundKeepsItsSize", 40, 30, 96, 40, 30},
    {"WideIsBoundByItsWidth", 1920, 1080, 96, 96, 54},
    {"TallIsBoundByItsHeight", 300, 1200, 96, 24, 96},
    {"AThinStripKeepsOnePixel", 10000, 3, 96, 96, 1},
    {"OnePixel", 1, 1, 96, 1, 1},
};

class ThumbnailSize : public ::testing::TestWithParam<SizeRow> {};

TEST_P(ThumbnailSize, FitsTheBoundKeepingTheShape) {
    const SizeRow& row = GetParam();
    const Thumbnail thumb(row.width, row.height, row.maxSide);
    EXPECT_EQ(thumb.Width(), row.thumbWidth);
    EXPECT_EQ(thumb.Height(), row.thumbHeight);
}

INSTANTIATE_TEST_SUITE_P(, ThumbnailSize, ::testing::ValuesIn(kSizeRows),
                         [](const ::testing::TestParamInfo<SizeRow>& row) {
                             return std::string(row.param.name);
                         });

std::vector<std::uint8_t> Row(const std::vector<std::uint32_t>& rgb) {
    std::vector<std::uint8_t> bgr;
    for (const std::uint32_t c : rgb) {
        bgr.push_back(static_cast<std::uint8_t>(c));
        bgr.push_back(static_cast<std::uint8_t>(c >> 8));
        bgr.push_back(static_cast<std::uint8_t>(c >> 16));
    }
    return bgr;
}

// A 4x4 picture halved: each thumbnail pixel is the rounded mean of its 2x2 block, whatever the
// order the rows come in.
TEST(Thumbnail, EachPixelIsTheMeanOfItsBlock) {
    const std::vector<std::vector<std::uint32_t>> rows = {
        {0xFF0000, 0xFF0000, 0x000000, 0x101010},
        {0xFF0000, 0xFF0000, 0x000000, 0x101011},
        {0x0000FF, 0x000000, 0xFFFFFF, 0xFFFFFF},
        {0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF},
    };
    Thumbnail thumb(4, 4, 2);
    for (const int y : {3, 0, 2, 1}) {
        thumb.AddRow(y, Row(rows[static_cast<std::size_t>(y)]).data());
    }
    // BGR bytes: (0 0 255) (8 8 8: 0x10+0x10 over 4, 0x11+0x10 over 4 rounded) (64 0 0) (255...)
    const std::vector<std::uint8_t> expected = {0, 0, 255, 8, 8, 8, 64, 0, 0, 255, 255, 255};
    EXPECT_EQ(thumb.BgrPixels(), expected);

    vcl::TBitmap bitmap;
    thumb.CopyTo(bitmap);
    ASSERT_EQ(bitmap.Width(), 2);
    ASSERT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.PixelFormat(), vcl::pf24bit);
    const vcl::TBitmap& shared = bitmap;
    EXPECT_EQ(shared.ScanLine(1)[0], 64);
    EXPECT_EQ(shared.ScanLine(1)[3], 255);
}

// Blocks of a size that does not divide: 5 columns into 2 take 2 and 3, and each mean is of its
// own block alone.
TEST(Thumbnail, UnevenBlocksAverageTheirOwnPixels) {
    Thumbnail thumb(5, 1, 2);
    ASSERT_EQ(thumb.Width(), 2);
    thumb.AddRow(0, Row({0x000000, 0x000002, 0x0000FF, 0x0000FF, 0x0000FF}).data());
    thumb.AddRow(7, Row({0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}).data());  // ignored
    const std::vector<std::uint8_t> expected = {1, 0, 0, 255, 0, 0};
    EXPECT_EQ(thumb.BgrPixels(), expected);
}

TEST(Thumbnail, RefusesAnEmptyPicture) {
    EXPECT_ANY_THROW(Thumbnail(0, 10, 96));
    EXPECT_ANY_THROW(Thumbnail(10, 10, 0));
}

}  // namespace
