/*
 * Checks that the analyses of several pictures can be summed, either in one total or in parts
 * merged later, with equal counts. Small grey pictures of known levels go through the real
 * analysis, and their results are added to the totals; the colour unions are filled on the way,
 * from the band callback. Totals must be built for the same further channels before they can be
 * added or merged.
 */
#include "hgm/analysis_total.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hgm/picture_analysis.h"

namespace {

// Pictures of 1 x n pixels, pixel i of colour (i * step) mod 256 in every channel.
hgm::PictureAnalysis Grey(int n, int step, hgm::ColorUnion* colours = nullptr) {
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < n; ++i) {
        // The largest product in these tests is 29 * 7 = 203, so the wrap at 256 is not reached
        // and each pixel of a picture has its own level.
        const auto v = static_cast<std::uint8_t>(i * step % 256);
        rgb.insert(rgb.end(), {v, v, v});
    }
    hgm::AnalysisOptions options;
    options.channels = {hgm::ColorChannel::Hue, hgm::ColorChannel::Value};
    if (colours) options.onBand = [colours](const hgm::BgrBand& band) { colours->Add(band); };
    return hgm::AnalyzePixels(hgm::PixelView{rgb.data(), n, 1, 3 * n, 3}, options);
}

TEST(AnalysisTotal, MergedPartsEqualTheWholeAndTheStatisticsAreOfEveryPixel) {
    const std::vector<hgm::ColorChannel> extra = {hgm::ColorChannel::Hue, hgm::ColorChannel::Value};
    hgm::AnalysisTotal whole(extra);
    hgm::AnalysisTotal first(extra);
    hgm::AnalysisTotal second(extra);
    const hgm::PictureAnalysis a = Grey(10, 1);
    const hgm::PictureAnalysis b = Grey(30, 7);
    whole.Add(a);
    whole.Add(b);
    first.Add(a);
    second.Add(b);
    first.Merge(second);
    ASSERT_EQ(whole.Channels().size(), 6U);
    for (std::size_t c = 0; c < 6; ++c)
        EXPECT_EQ(whole.Channels()[c].counts, first.Channels()[c].counts);
    EXPECT_EQ(whole.Files(), 2U);
    EXPECT_EQ(whole.Pixels(), 40U);
    EXPECT_EQ(whole.Achromatic(), 40U);  // grey has no hue
    double sum = 0;
    for (int i = 0; i < 10; ++i) sum += i;
    for (int i = 0; i < 30; ++i) sum += i * 7 % 256;
    // The levels sum to 45 + 7 * 435 = 3090, so the mean is 3090 / 40 = 77.25, weighted by pixels
    // and not the average of the two pictures' means.
    EXPECT_DOUBLE_EQ(whole.Channels()[0].stats.mean, sum / 40);
    EXPECT_EQ(whole.Channels()[5].channel, hgm::ColorChannel::Value);
    // For grey the value, the largest of the three channels, equals the level of each channel.
    EXPECT_EQ(whole.Channels()[5].counts, whole.Channels()[0].counts);

    hgm::AnalysisTotal other({hgm::ColorChannel::Luma});
    EXPECT_THROW(other.Add(a), std::invalid_argument);
    EXPECT_THROW(first.Merge(other), std::invalid_argument);
}

TEST(ColorUnion, CountsEachColourOfAnyPictureOnce) {
    hgm::ColorUnion first;
    hgm::ColorUnion second;
    Grey(10, 1, &first);   // levels 0..9
    Grey(30, 3, &second);  // levels 0, 3, ..., 87
    EXPECT_EQ(first.Count(), 10U);
    EXPECT_EQ(second.Count(), 30U);
    first.Merge(second);
    EXPECT_EQ(first.Count(), 10U + 30U - 4U);  // 0, 3, 6, 9 in both
}

}  // namespace
