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

// With alpha each block's colours count by their alpha, over the checkerboard's grey by what
// they leave uncovered: red beside a transparent pixel is half red over white.
struct AlphaRow {
    const char* name;
    std::vector<std::uint32_t> rgb;  // a 4x1 row
    std::vector<std::uint8_t> alpha;
    std::vector<std::uint8_t> bgr;  // of the 2x1 thumbnail
};

class ThumbnailAlpha : public ::testing::TestWithParam<AlphaRow> {};

TEST_P(ThumbnailAlpha, BlendsOverTheCheckerboard) {
    const AlphaRow& row = GetParam();
    Thumbnail thumb(4, 1, 2);
    thumb.AddRow(0, Row(row.rgb).data(), row.alpha.data());
    EXPECT_EQ(thumb.BgrPixels(), row.bgr);
}

const AlphaRow kAlphaRows[] = {
    {"Opaque",
     {0xFF0000, 0xFF0000, 0x0000FF, 0x00FF00},
     {255, 255, 255, 255},
     {0, 0, 255, 128, 128, 0}},
    {"Transparent", {0xFF0000, 0x123456, 0, 0}, {0, 0, 0, 0}, {255, 255, 255, 255, 255, 255}},
    {"HalfCovered",
     {0xFF0000, 0x00FF00, 0xFF0000, 0x000000},
     {255, 0, 128, 128},
     {128, 128, 255, 127, 127, 191}},
};
INSTANTIATE_TEST_SUITE_P(, ThumbnailAlpha, ::testing::ValuesIn(kAlphaRows),
                         [](const ::testing::TestParamInfo<AlphaRow>& row) {
                             return std::string(row.param.name);
                         });

// The squares alternate every kCheckerSide thumbnail pixels, across and down.
TEST(Thumbnail, TransparentPixelsShowTheCheckerboardSquares) {
    const int side = hgm::cli::kCheckerSide;
    Thumbnail thumb(2 * side, 2 * side, 96);
    const std::vector<std::uint8_t> none(static_cast<std::size_t>(2 * side), 0);
    const std::vector<std::uint32_t> black(static_cast<std::size_t>(2 * side), 0);
    for (int y = 0; y < 2 * side; ++y) thumb.AddRow(y, Row(black).data(), none.data());
    const std::vector<std::uint8_t> pixels = thumb.BgrPixels();
    const auto grey = [&](int x, int y) {
        return pixels[static_cast<std::size_t>(y * 2 * side + x) * 3];
    };
    EXPECT_EQ(grey(0, 0), hgm::cli::kCheckerLight);
    EXPECT_EQ(grey(side - 1, side - 1), hgm::cli::kCheckerLight);
    EXPECT_EQ(grey(side, 0), hgm::cli::kCheckerDark);
    EXPECT_EQ(grey(0, side), hgm::cli::kCheckerDark);
    EXPECT_EQ(grey(side, side), hgm::cli::kCheckerLight);
}

TEST(Thumbnail, RefusesAnEmptyPicture) {
    EXPECT_ANY_THROW(Thumbnail(0, 10, 96));
    EXPECT_ANY_THROW(Thumbnail(10, 10, 0));
}

}  // namespace
