// Deep levels through the plain API: a deeper picture's stored samples counted at 2^bits levels,
// over the pixels the region and the alpha mode leave, with the 8-bit results unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "case_name.h"
#include "codec_fixtures.h"
#include "hgm/picture_analysis.h"
#include "pnm_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One picture with its options and an independent statement of which pixels those options leave.
// The test calls counted without checking it, so every row has to set it.
struct DeepRow {
    std::string name;
    int colorType = PNG_COLOR_TYPE_RGB;  // of a 16-bit PNG; PNG_COLOR_TYPE_PALETTE: a PGM
    hgm::AnalysisOptions options;
    int width = 5;
    int height = 4;
    // Which pixels are counted.
    bool (*counted)(int x, int y, std::uint16_t alpha) = nullptr;
};

void PrintTo(const DeepRow& row, std::ostream* out) {
    *out << row.name;
}

int Channels(int colorType) {
    return colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : colorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
}

// Samples spread over the 16-bit range (a 10-bit one for the PGM), some colours repeated, alpha
// 0 at every third pixel.
std::vector<std::uint16_t> Samples(const DeepRow& row) {
    // The samples lie interleaved, row by row, in the order the test later indexes them.
    const int channels = Channels(row.colorType);
    std::vector<std::uint16_t> samples;
    for (int i = 0; i < row.width * row.height; ++i) {
        for (int c = 0; c < channels; ++c) {
            // The value repeats every 7 pixels, so the 20 pixels hold only 7 colours and the
            // distinct count differs from the pixel count. The 17 per channel keeps red, green and
            // blue apart, and the largest value, 6 * 9001 + 34 = 54040, fits in 16 bits.
            std::uint32_t v = static_cast<std::uint32_t>((i % 7) * 9001 + c * 17);
            if (c == 3) v = i % 3 == 0 ? 0 : 65535;
            // Keeps the samples within the 1023 that File declares as the largest value: the
            // second pixel's 9001 becomes 809.
            if (row.colorType == PNG_COLOR_TYPE_PALETTE) v %= 1024;
            samples.push_back(static_cast<std::uint16_t>(v));
        }
    }
    return samples;
}

Bytes File(const DeepRow& row, const std::vector<std::uint16_t>& samples) {
    // The palette type only marks the PGM row; no palette PNG is written.
    if (row.colorType == PNG_COLOR_TYPE_PALETTE) {
        return pnmtest::Pnm(5, row.width, row.height, 1023, samples);
    }
    auto f = codectest::MakePngFixture(row.width, row.height, row.colorType, 16);
    f.samples = samples;
    return codectest::EncodePng(f);
}

// Turns on deep levels and the distinct count while keeping the crop and alpha mode already set.
hgm::AnalysisOptions Deep(hgm::AnalysisOptions options) {
    options.depth = 16;
    options.distinct = true;
    return options;
}

std::vector<DeepRow> Rows() {
    hgm::AnalysisOptions cropped;
    // Starts at column 1, row 1 and is 3 wide and 2 high, so 6 pixels remain; the row's lambda
    // states the same rectangle as x in 1..3 and y in 1..2.
    cropped.region.crop = hgm::CropRect{1, 1, 3, 2};
    hgm::AnalysisOptions skip;
    skip.alpha = hgm::AlphaMode::Skip;
    return {
        {"RGB", PNG_COLOR_TYPE_RGB, Deep({}), 5, 4, [](int, int, std::uint16_t) { return true; }},
        {"RGB cropped", PNG_COLOR_TYPE_RGB, Deep(cropped), 5, 4,
         [](int x, int y, std::uint16_t) { return x >= 1 && x < 4 && y >= 1 && y < 3; }},
        {"RGBA transparent skipped", PNG_COLOR_TYPE_RGB_ALPHA, Deep(skip), 5, 4,
         [](int, int, std::uint16_t a) { return a != 0; }},
        {"grey", PNG_COLOR_TYPE_GRAY, Deep({}), 5, 4, [](int, int, std::uint16_t) { return true; }},
        {"PGM 10 bits", PNG_COLOR_TYPE_PALETTE, Deep({}), 5, 4,
         [](int, int, std::uint16_t) { return true; }},
    };
}

class DeepLevels : public ::testing::TestWithParam<DeepRow> {};

TEST_P(DeepLevels, CountTheStoredSamplesOfThePixelsCounted) {
    const DeepRow& row = GetParam();
    const std::vector<std::uint16_t> samples = Samples(row);
    const Bytes file = File(row, samples);
    const hgm::PictureAnalysis deep = hgm::AnalyzeBytes(file, "in", row.options);
    // The second analysis differs in depth alone, so a difference in the 8-bit results can only
    // come from the deep counting.
    hgm::AnalysisOptions narrow = row.options;
    narrow.depth = 8;
    const hgm::PictureAnalysis plain = hgm::AnalyzeBytes(file, "in", narrow);

    const bool pgm = row.colorType == PNG_COLOR_TYPE_PALETTE;
    const std::size_t levels = pgm ? 1024 : 65536;
    // Fatal on failure, because the lines below dereference the optional.
    ASSERT_TRUE(deep.deep);
    EXPECT_EQ(deep.deep->bits, pgm ? 10 : 16);
    EXPECT_EQ(deep.deep->levels, levels);
    EXPECT_EQ(deep.deep->note, "");
    std::array<std::vector<std::uint64_t>, 4> expected;
    // Tables of the full length, so that the whole-vector comparison below also checks that unused
    // levels are present and 0.
    for (auto& counts : expected) counts.assign(levels, 0);
    std::set<std::uint64_t> colours;
    const int channels = Channels(row.colorType);
    for (int y = 0; y < row.height; ++y) {
        for (int x = 0; x < row.width; ++x) {
            const std::uint16_t* p =
                &samples[static_cast<std::size_t>((y * row.width + x) * channels)];
            const bool grey = channels == 1;
            // Pictures without an alpha channel count as fully opaque.
            const std::uint16_t alpha = channels == 4 ? p[3] : 65535;
            if (!row.counted(x, y, alpha)) continue;
            // A grey sample stands for all three colours. The 64-bit type matters below, where red
            // is shifted by 32 bits.
            const std::uint64_t r = p[0], g = grey ? p[0] : p[1], b = grey ? p[0] : p[2];
            ++expected[0][r];
            ++expected[1][g];
            ++expected[2][b];
            // The fourth table counts the mean of the three samples, rounded down. The second RGB
            // pixel is 9001, 9018, 9035 and lands at 27054 / 3 = 9018; for grey the mean is the
            // sample itself.
            ++expected[3][(r + g + b) / 3];
            // Packs the full 16-bit samples into one key, so colours that would merge at 8 bits
            // still count as different.
            colours.insert(r << 32 | g << 16 | b);
        }
    }
    for (std::size_t c = 0; c < 4; ++c) {
        EXPECT_EQ(deep.deep->counts[c], expected[c]) << hgm::kChannelNames[c];
        // Each pixel adds one to each table, so each table's total is the number of pixels
        // counted.
        EXPECT_EQ(deep.deep->stats[c].pixels, static_cast<std::int64_t>(deep.pixels));
    }
    EXPECT_EQ(deep.deep->distinct, colours.size());
    // The 8-bit results are those of depth 8.
    EXPECT_EQ(deep.pixels, plain.pixels);
    EXPECT_EQ(deep.counts, plain.counts);
    EXPECT_EQ(deep.distinct, plain.distinct);
    EXPECT_FALSE(plain.deep);
}

INSTANTIATE_TEST_SUITE_P(Pictures, DeepLevels, ::testing::ValuesIn(Rows()),
                         fixtures::CaseNameOfRow{});

TEST(DeepLevelsOf8BitPictures, Are256WithNoCountsOfTheirOwn) {
    auto f = codectest::MakePngFixture(2, 1, PNG_COLOR_TYPE_RGB, 8);
    f.samples = {1, 2, 3, 4, 5, 6};
    hgm::AnalysisOptions options;
    options.depth = 16;
    const hgm::PictureAnalysis a = hgm::AnalyzeBytes(codectest::EncodePng(f), "in", options);
    ASSERT_TRUE(a.deep);
    EXPECT_EQ(a.deep->bits, 8);
    EXPECT_EQ(a.deep->levels, 256u);
    // The 8-bit counts already hold all 256 levels, so the deep tables stay empty and a reader has
    // to use a.counts, where the first pixel's red level 1 appears.
    EXPECT_TRUE(a.deep->counts[0].empty());
    EXPECT_EQ(a.deep->note, "");
    EXPECT_EQ(a.counts[0][1], 1u);
}

TEST(DeepLevelsOptions, ADepthOtherThan8Or16IsRefused) {
    auto f = codectest::MakePngFixture(1, 1, PNG_COLOR_TYPE_GRAY, 16);
    f.samples = {7};
    hgm::AnalysisOptions options;
    // The file itself has 16 bits, so it is the option that is refused, not the picture.
    options.depth = 12;
    EXPECT_THROW(hgm::AnalyzeBytes(codectest::EncodePng(f), "in", options), std::invalid_argument);
}

}  // namespace
