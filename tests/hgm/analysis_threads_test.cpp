// One picture analysed with the threads of several jobs (its parts decoded on several, its bands
// counted in parts on several) gives the numbers one thread gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "case_name.h"
#include "codec_fixtures.h"
#include "hgm/picture_analysis.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A JPEG file with a restart marker at every MCU row: noise over ramps, many colours.
Bytes Restarted(int width, int height, int luma) {
    codectest::JpegFixture f;
    f.width = width;
    f.height = height;
    f.quality = 92;
    f.restartRows = 1;
    f.lumaSampling = luma;
    // Samples go in row by row, the three channels of a pixel side by side. At x = 1, y = 0 the
    // noise is 7919 % 29 = 2, so the pixel is 3, 4, 5; the mask wraps larger sums into a byte.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                f.samples.push_back(static_cast<std::uint8_t>(
                    (x * (c + 1) + y * 3 + ((x * 7919) ^ (y * 104729)) % 29) & 0xFF));
    return codectest::EncodeJpeg(f);
}

struct OptionsCase {
    std::string name;
    hgm::AnalysisOptions options;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OptionsCase; a failure then prints the name instead of the raw bytes.
void PrintTo(const OptionsCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<OptionsCase> Cases() {
    hgm::AnalysisOptions levels;
    levels.distinct = true;
    hgm::AnalysisOptions top;
    top.counts = false;
    top.topColors = 9;
    hgm::AnalysisOptions further;
    further.dominantColors = 5;
    further.channels = {hgm::ColorChannel::Luma, hgm::ColorChannel::Hue};
    hgm::AnalysisOptions region = levels;
    // None of these four numbers is a multiple of 8, so the crop does not line up with the 8x8
    // blocks of the JPEG.
    region.region.crop = hgm::CropRect{13, 101, 150, 700};
    return {{"levels and distinct colours", levels},
            {"top colours", top},
            {"dominant colours and further channels", further},
            {"a crop", region}};
}

class AnalysisOnThreads : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(AnalysisOnThreads, CountsWhatOneThreadCounts) {
    for (const int luma : {22, 11}) {
        SCOPED_TRACE(luma);
        const Bytes file = Restarted(211, 1203, luma);
        // A copy, because the inner loop changes the limits while the parameter itself is const
        // and shared.
        hgm::AnalysisOptions options = GetParam().options;
        // The reference is taken before Threads and SplitPixels are set, so it runs with the
        // default limits.
        const hgm::PictureAnalysis one = hgm::AnalyzeBytes(file, "picture", options);
        for (const int threads : {8, 12}) {
            options.limits.Threads = threads;
            options.limits.SplitPixels = 0;  // the fixtures are small
            const hgm::PictureAnalysis many = hgm::AnalyzeBytes(file, "picture", options);
            EXPECT_EQ(many.pixels, one.pixels);
            EXPECT_EQ(many.counts, one.counts);
            EXPECT_EQ(many.distinct, one.distinct);
            // The size is asserted, not just expected, because a shorter list would let the loop
            // read past the end of many.top.
            ASSERT_EQ(many.top.size(), one.top.size());
            for (std::size_t i = 0; i < one.top.size(); ++i) {
                EXPECT_EQ(many.top[i].color, one.top[i].color);
                EXPECT_EQ(many.top[i].count, one.top[i].count);
            }
            EXPECT_EQ(many.dominant, one.dominant);
            ASSERT_EQ(many.channels.size(), one.channels.size());
            for (std::size_t i = 0; i < one.channels.size(); ++i) {
                EXPECT_EQ(many.channels[i].counts, one.channels[i].counts);
            }
            EXPECT_EQ(many.achromatic, one.achromatic);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, AnalysisOnThreads, ::testing::ValuesIn(Cases()),
                         fixtures::CaseNameOfRow());

}  // namespace
