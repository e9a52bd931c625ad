/*
 * Checks how a crop rectangle is read from text and how a crop, a mask or both limit the pixels an
 * analysis counts. The counting tests share one small picture whose red levels are all different,
 * so the levels counted tell exactly which pixels were taken. Counted runs the analysis for a
 * region, and RedLevels turns the red histogram back into a list to compare. Regions that do not
 * fit the picture must throw.
 */
#include "hgm/picture_region.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "case_name.h"
#include "hgm/picture_analysis.h"
#include "vcl/exception.h"

namespace {

using hgm::CropRect;

// An expected value of nullopt means that the text must be refused.
struct CropTextRow {
    std::string name;
    std::string text;
    std::optional<CropRect> expected;
};

class CropText : public ::testing::TestWithParam<CropTextRow> {};

TEST_P(CropText, ReadsWxHPlusXPlusY) {
    EXPECT_EQ(hgm::ParseCropRect(GetParam().text), GetParam().expected);
}

// The text gives the size first, while CropRect starts with the offset, so 30x20+4+5 becomes {4,
// 5, 30, 20}. Without offsets the rectangle starts at 0, 0, but giving only one of the two is
// refused. The width in Huge does not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(Rows, CropText,
                         ::testing::Values(CropTextRow{"Full", "30x20+4+5", CropRect{4, 5, 30, 20}},
                                           CropTextRow{"Corner", "8x2", CropRect{0, 0, 8, 2}},
                                           CropTextRow{"ZeroWide", "0x2+1+1", std::nullopt},
                                           CropTextRow{"Negative", "4x4+-1+0", std::nullopt},
                                           CropTextRow{"OneOffset", "4x4+1", std::nullopt},
                                           CropTextRow{"Trailing", "4x4+1+1x", std::nullopt},
                                           CropTextRow{"NoHeight", "4x", std::nullopt},
                                           CropTextRow{"Huge", "99999999999x1", std::nullopt}),
                         fixtures::CaseNameOfRow{});

// A 4x3 picture whose pixel (x, y) has red 10 x + y, green 0 and blue 0.
std::vector<std::uint8_t> Ramp() {
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) rgb.insert(rgb.end(), {std::uint8_t(10 * x + y), 0, 0});
    return rgb;
}

// Analyzes the ramp picture within the region. Its rows are 12 bytes apart, 4 pixels of 3 bytes.
// The pixel vector is local, but it outlives the call that reads it through the view.
hgm::PictureAnalysis Counted(const hgm::PictureRegion& region) {
    const std::vector<std::uint8_t> rgb = Ramp();
    hgm::AnalysisOptions options;
    options.distinct = true;
    options.region = region;
    return hgm::AnalyzePixels(hgm::PixelView{rgb.data(), 4, 3, 12, 3}, options);
}

// Lists each red level as many times as it was counted, in ascending order rather than in pixel
// order. Level 21 stands for the pixel (2, 1).
std::vector<int> RedLevels(const hgm::PictureAnalysis& a) {
    std::vector<int> levels;
    for (int level = 0; level < 256; ++level)
        for (std::uint64_t n = 0; n < a.counts[0][static_cast<std::size_t>(level)]; ++n)
            levels.push_back(level);
    return levels;
}

TEST(PictureRegion, CropCountsItsRectangleOnly) {
    const hgm::PictureAnalysis a = Counted({CropRect{1, 1, 2, 2}, nullptr});
    // The reported size stays that of the whole picture; only the pixel count shrinks to the 2x2
    // crop.
    EXPECT_EQ(a.width, 4);
    EXPECT_EQ(a.height, 3);
    EXPECT_EQ(a.pixels, 4U);
    EXPECT_EQ(RedLevels(a), (std::vector<int>{11, 12, 21, 22}));
    EXPECT_EQ(a.distinct, 4);
}

TEST(PictureRegion, MaskCountsItsPixelsWithinTheCrop) {
    // Selected: the diagonal (0,0) (1,1) (2,2) and (3,0).
    const std::uint8_t values[] = {1, 0, 0, 7, 0, 1, 0, 0, 0, 0, 255, 0};
    // Any nonzero value selects its pixel, which is why 1, 7 and 255 are mixed here.
    const auto mask =
        std::make_shared<const hgm::RegionMask>(hgm::RegionMask::FromValues(values, 4, 3, 4));
    EXPECT_EQ(RedLevels(Counted({std::nullopt, mask})), (std::vector<int>{0, 11, 22, 30}));
    // The crop takes columns 1 to 3, so the selected pixel (0, 0) drops out and three of the four
    // remain.
    const hgm::PictureAnalysis both = Counted({CropRect{1, 0, 3, 3}, mask});
    EXPECT_EQ(both.pixels, 3U);
    EXPECT_EQ(RedLevels(both), (std::vector<int>{11, 22, 30}));
    // A mask that selects nothing counts nothing.
    const std::uint8_t none[12] = {};
    const hgm::PictureAnalysis empty = Counted(
        {std::nullopt,
         std::make_shared<const hgm::RegionMask>(hgm::RegionMask::FromValues(none, 4, 3, 4))});
    EXPECT_EQ(empty.pixels, 0U);
    EXPECT_EQ(empty.stats[0].pixels, 0);
}

TEST(PictureRegion, ARegionThatDoesNotFitIsRefused) {
    // Columns 3 and 4 are asked for where the last is 3, and below, four rows where there are
    // three. Such a crop throws instead of being trimmed to the picture.
    EXPECT_THROW(Counted({CropRect{3, 0, 2, 1}, nullptr}), vcl::EInvalidGraphic);
    EXPECT_THROW(Counted({CropRect{0, 0, 4, 4}, nullptr}), vcl::EInvalidGraphic);
    const std::uint8_t values[6] = {1, 1, 1, 1, 1, 1};
    const auto wrongSize =
        std::make_shared<const hgm::RegionMask>(hgm::RegionMask::FromValues(values, 3, 2, 3));
    // The message is checked too, because it must tell the user both sizes.
    try {
        Counted({std::nullopt, wrongSize});
        FAIL() << "a mask of another size was taken";
    } catch (const vcl::EInvalidGraphic& e) {
        EXPECT_NE(std::string(e.what()).find("the mask is 3x2, the picture 4x3"), std::string::npos)
            << e.what();
    }
}

}  // namespace
