// Alpha in the plain analysis: the transparent and translucent pixels of every picture with alpha,
// and each alpha mode on small pictures whose answers are known, read as files of each form that
// carries alpha and as pixels in memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "case_name.h"
#include "codec_fixtures.h"
#include "gif_fixtures.h"
#include "hgm/picture_analysis.h"
#include "hgm/picture_info.h"
#include "vcl/memory_stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using hgm::AlphaMode;

// Transparent black, opaque red and, with `translucent`, half-transparent blue.
Bytes RgbaPng(bool translucent, std::uint16_t redAlpha = 255, std::uint16_t blackAlpha = 0) {
    codectest::PngFixture f =
        codectest::MakePngFixture(translucent ? 3 : 2, 1, PNG_COLOR_TYPE_RGBA, 8);
    // Samples are interleaved, four to a pixel in the order red, green, blue, alpha. The optional
    // third pixel has alpha 128, so it counts as translucent, neither transparent nor opaque.
    f.samples = {0, 0, 0, blackAlpha, 255, 0, 0, redAlpha};
    if (translucent) f.samples.insert(f.samples.end(), {0, 0, 255, 128});
    return codectest::EncodePng(f);
}

// Index 0 black, marked transparent by a tRNS chunk of one entry; index 1 red.
Bytes PalettePng() {
    codectest::PngFixture f = codectest::MakePngFixture(2, 1, PNG_COLOR_TYPE_PALETTE, 8);
    f.palette = {{0, 0, 0}, {255, 0, 0}};
    f.samples = {0, 1};
    // A tRNS chunk may be shorter than the palette, and entries past its end are opaque. Index 1
    // therefore has alpha 255.
    f.trns = {0};
    return codectest::EncodePng(f);
}

// The same two pixels as the palette PNG, transparent black and opaque red, so both forms must
// give the same numbers.
Bytes TransparentGif() {
    codectest::GifFixture f;
    f.width = 2;
    f.palette = {{0, 0, 0}, {255, 0, 0}};
    codectest::GifFrame frame;
    frame.width = 2;
    frame.transparent = 0;
    frame.indices = {0, 1};
    f.frames.push_back(frame);
    return codectest::EncodeGif(f);
}

// The same two colours with no alpha channel and no tRNS chunk: here the analysis should report no
// alpha share at all.
Bytes RgbPng() {
    codectest::PngFixture f = codectest::MakePngFixture(2, 1, PNG_COLOR_TYPE_RGB, 8);
    f.samples = {0, 0, 0, 255, 0, 0};
    return codectest::EncodePng(f);
}

using Analyse = std::function<hgm::PictureAnalysis(const hgm::AnalysisOptions&)>;

// Wraps a file maker as an analysis. The maker is copied into the lambda and called at each
// analysis, so the file is encoded when a test runs and not when the global constants are set up.
Analyse FromFile(const std::function<Bytes()>& make) {
    return [make](const hgm::AnalysisOptions& options) {
        return hgm::AnalyzeBytes(make(), "picture", options);
    };
}

hgm::PictureAnalysis FromPixels(const hgm::AnalysisOptions& options) {
    // Transparent black and opaque red once more, as interleaved bytes in memory with no decoder
    // involved.
    static const std::uint8_t pixels[] = {0, 0, 0, 0, 255, 0, 0, 255};
    return hgm::AnalyzePixels(hgm::PixelView{pixels, 2, 1, 8, 4}, options);
}

struct Row {
    std::string name;
    Analyse analyse;
    AlphaMode mode;
    // Empty for the whole picture.
    std::optional<hgm::CropRect> crop;
    std::uint64_t pixels;   // counted
    std::int32_t distinct;  // distinct colours counted
    std::uint64_t red255;   // pixels of red level 255
    std::uint64_t red0;     // pixels of red level 0
    // Covers the region before anything is skipped, so a skip row still expects its transparent
    // pixel here. Empty for a picture without alpha.
    std::optional<hgm::AlphaShare> share;
    std::uint64_t alpha0;    // with AlphaMode::Channel: pixels of alpha 0
    std::uint64_t alpha255;  // and of alpha 255
};

const hgm::AlphaShare kOneTransparent{1, 0};
const hgm::AlphaShare kAlsoTranslucent{1, 1};
// Alpha is present but every pixel is opaque. This differs from an empty share, which means there
// is no alpha to count.
const hgm::AlphaShare kOpaque{0, 0};

// The rows run under the suite name Pictures/AlphaModes, while the plain TEST cases further down
// run under AlphaModes alone. A test filter has to allow for both.
class AlphaModes : public testing::TestWithParam<Row> {};

TEST_P(AlphaModes, CountWhatTheModeSays) {
    const Row& row = GetParam();
    hgm::AnalysisOptions options;
    options.alpha = row.mode;
    options.distinct = true;
    // No picture in the rows has more than three colours, so four places hold them all and the
    // counts of the top list must add up to the pixels counted.
    options.topColors = 4;
    options.region.crop = row.crop;
    const hgm::PictureAnalysis a = row.analyse(options);
    EXPECT_EQ(a.pixels, row.pixels);
    EXPECT_EQ(a.distinct, row.distinct);
    EXPECT_EQ(a.counts[0][255], row.red255);
    EXPECT_EQ(a.counts[0][0], row.red0);
    // Stops the test if one side has a share and the other has none, so that the reads below never
    // touch an empty optional.
    ASSERT_EQ(a.alpha.has_value(), row.share.has_value());
    if (row.share) {
        EXPECT_EQ(a.alpha->transparent, row.share->transparent);
        EXPECT_EQ(a.alpha->translucent, row.share->translucent);
    }
    std::uint64_t top = 0;
    for (const auto& c : a.top) top += c.count;
    EXPECT_EQ(top, row.pixels);
    // The alpha histogram must exist in channel mode and in no other, even for a picture without
    // alpha.
    ASSERT_EQ(a.alphaCounts.has_value(), row.mode == AlphaMode::Channel);
    if (a.alphaCounts) {
        EXPECT_EQ((*a.alphaCounts)[0], row.alpha0);
        EXPECT_EQ((*a.alphaCounts)[255], row.alpha255);
        EXPECT_EQ(a.alphaStats.max, row.alpha255 > 0 ? 255 : 128);
    }
}

const auto kRgba = FromFile([] { return RgbaPng(false); });
const auto kTranslucent = FromFile([] { return RgbaPng(true); });
const auto kPalette = FromFile(PalettePng);
const auto kGif = FromFile(TransparentGif);
const auto kOpaqueRgba = FromFile([] { return RgbaPng(false, 255, 255); });
const auto kRgb = FromFile(RgbPng);
// Covers only the first pixel, the transparent black one.
const hgm::CropRect kLeftPixel{0, 0, 1, 1};

// After mode and crop the numbers are pixels, distinct colours, red 255 and red 0; after the share
// come alpha 0 and alpha 255. For the translucent picture, ignoring alpha counts 3 pixels, and red
// 0 is 2 because black and blue both have no red. Skipping drops the black one: 2 pixels, red 0 is
// 1. The RGB picture in channel mode has no share, yet both its pixels count as alpha 255.
// Cropping to the transparent pixel and skipping leaves 0 pixels, while the share still reports
// that 1.
INSTANTIATE_TEST_SUITE_P(
    Pictures, AlphaModes,
    testing::Values(
        Row{"RGBA PNG ignore", kRgba, AlphaMode::Ignore, {}, 2, 2, 1, 1, kOneTransparent, 0, 0},
        Row{"RGBA PNG skip", kRgba, AlphaMode::Skip, {}, 1, 1, 1, 0, kOneTransparent, 0, 0},
        Row{"RGBA PNG channel", kRgba, AlphaMode::Channel, {}, 2, 2, 1, 1, kOneTransparent, 1, 1},
        Row{"translucent ignore",
            kTranslucent,
            AlphaMode::Ignore,
            {},
            3,
            3,
            1,
            2,
            kAlsoTranslucent,
            0,
            0},
        Row{"translucent skip",
            kTranslucent,
            AlphaMode::Skip,
            {},
            2,
            2,
            1,
            1,
            kAlsoTranslucent,
            0,
            0},
        Row{"translucent channel",
            kTranslucent,
            AlphaMode::Channel,
            {},
            3,
            3,
            1,
            2,
            kAlsoTranslucent,
            1,
            1},
        Row{"palette PNG ignore",
            kPalette,
            AlphaMode::Ignore,
            {},
            2,
            2,
            1,
            1,
            kOneTransparent,
            0,
            0},
        Row{"palette PNG skip", kPalette, AlphaMode::Skip, {}, 1, 1, 1, 0, kOneTransparent, 0, 0},
        Row{"palette PNG channel",
            kPalette,
            AlphaMode::Channel,
            {},
            2,
            2,
            1,
            1,
            kOneTransparent,
            1,
            1},
        Row{"GIF ignore", kGif, AlphaMode::Ignore, {}, 2, 2, 1, 1, kOneTransparent, 0, 0},
        Row{"GIF skip", kGif, AlphaMode::Skip, {}, 1, 1, 1, 0, kOneTransparent, 0, 0},
        Row{"GIF channel", kGif, AlphaMode::Channel, {}, 2, 2, 1, 1, kOneTransparent, 1, 1},
        Row{"pixels ignore", FromPixels, AlphaMode::Ignore, {}, 2, 2, 1, 1, kOneTransparent, 0, 0},
        Row{"pixels skip", FromPixels, AlphaMode::Skip, {}, 1, 1, 1, 0, kOneTransparent, 0, 0},
        Row{"pixels channel",
            FromPixels,
            AlphaMode::Channel,
            {},
            2,
            2,
            1,
            1,
            kOneTransparent,
            1,
            1},
        Row{"opaque RGBA skip", kOpaqueRgba, AlphaMode::Skip, {}, 2, 2, 1, 1, kOpaque, 0, 0},
        Row{"RGB skip", kRgb, AlphaMode::Skip, {}, 2, 2, 1, 1, std::nullopt, 0, 0},
        Row{"RGB channel", kRgb, AlphaMode::Channel, {}, 2, 2, 1, 1, std::nullopt, 0, 2},
        Row{"crop of the transparent pixel skip", kRgba, AlphaMode::Skip, kLeftPixel, 0, 0, 0, 0,
            kOneTransparent, 0, 0},
        Row{"crop of the transparent pixel ignore", kRgba, AlphaMode::Ignore, kLeftPixel, 1, 1, 0,
            1, kOneTransparent, 0, 0}),
    fixtures::CaseNameOfRow{});

// Two reds that differ in alpha alone are one colour, or two with the channel mode, written
// 0xRRGGBBAA; a picture without alpha has every colour at 255.
TEST(AlphaModes, ChannelCountsColoursWithTheirAlpha) {
    codectest::PngFixture f = codectest::MakePngFixture(2, 1, PNG_COLOR_TYPE_RGBA, 8);
    f.samples = {255, 0, 0, 128, 255, 0, 0, 255, 255, 0, 0, 255};
    // The fixture was made two pixels wide, but 12 samples at four to a pixel make three, so the
    // width has to follow before encoding.
    f.width = 3;
    const Bytes reds = codectest::EncodePng(f);
    hgm::AnalysisOptions options;
    // The distinct option stays off here: asking for top colours is expected to give the distinct
    // count too.
    options.topColors = 3;
    EXPECT_EQ(hgm::AnalyzeBytes(reds, "reds", options).distinct, 1);
    // The same options with only the mode changed, so any difference in the results comes from
    // alpha.
    options.alpha = AlphaMode::Channel;
    const hgm::PictureAnalysis a = hgm::AnalyzeBytes(reds, "reds", options);
    EXPECT_TRUE(a.rgbaColors);
    EXPECT_EQ(a.distinct, 2);
    ASSERT_EQ(a.top.size(), 2U);
    // The more frequent colour comes first. Opaque red covers 2 pixels and ends in FF, and the red
    // of alpha 128 covers 1 and ends in 80.
    EXPECT_EQ(a.top[0], (hgm::ColorCount{0xFF0000FFu, 2}));
    EXPECT_EQ(a.top[1], (hgm::ColorCount{0xFF000080u, 1}));
    // Alpha splits the colours only; the red histogram still has all three pixels at level 255.
    EXPECT_EQ(a.counts[0][255], 3U);
    const hgm::PictureAnalysis rgb = hgm::AnalyzeBytes(RgbPng(), "rgb", options);
    ASSERT_EQ(rgb.top.size(), 2U);
    // Both colours have one pixel, and black, the lower value, is expected first.
    EXPECT_EQ(rgb.top[0], (hgm::ColorCount{0x000000FFu, 1}));
    EXPECT_EQ(rgb.top[1], (hgm::ColorCount{0xFF0000FFu, 1}));
}

// Skipping keeps to the region's mask: the pixels counted are those of the mask with alpha.
TEST(AlphaModes, SkipCountsTheMasksPixelsThatAreNotTransparent) {
    const Bytes png = RgbaPng(true);  // transparent black, opaque red, translucent blue
    hgm::AnalysisOptions options;
    options.alpha = AlphaMode::Skip;
    options.distinct = true;
    // Each row gives the mask, the pixels counted and the transparent ones inside the mask. {1, 0,
    // 1} selects black and blue: black is skipped and reported as 1 transparent, which leaves 1
    // counted. {1, 0, 0} selects black alone, so nothing is counted.
    for (const auto& [selected, pixels, transparent] :
         {std::tuple<std::vector<std::uint8_t>, std::uint64_t, std::uint64_t>{{1, 1, 1}, 2, 1},
          {{1, 0, 0}, 0, 1},
          {{0, 1, 1}, 2, 0},
          {{1, 0, 1}, 1, 1}}) {
        options.region.mask = std::make_shared<const hgm::RegionMask>(
            hgm::RegionMask::FromValues(selected.data(), 3, 1, 3));
        const hgm::PictureAnalysis a = hgm::AnalyzeBytes(png, "picture", options);
        EXPECT_EQ(a.pixels, pixels);
        // The three pixels all differ in colour, so there are as many distinct colours as pixels
        // counted.
        EXPECT_EQ(a.distinct, static_cast<std::int32_t>(pixels));
        // The share must be there even when the mask leaves out the only transparent pixel; it is
        // then 0, not absent.
        ASSERT_TRUE(a.alpha);
        EXPECT_EQ(a.alpha->transparent, transparent);
    }
}

TEST(AlphaModes, SkipReadsAStreamFromItsPosition) {
    Bytes bytes = {'j', 'u', 'n', 'k'};
    const Bytes png = RgbaPng(false);
    bytes.insert(bytes.end(), png.begin(), png.end());
    vcl::TMemoryStream stream(std::move(bytes));
    // Steps over the four junk bytes to where the PNG begins. A reader that went back to the start
    // of the stream would meet bytes that are no picture.
    stream.SetPosition(4);
    hgm::AnalysisOptions options;
    options.alpha = AlphaMode::Skip;
    const hgm::PictureAnalysis a = hgm::AnalyzeStream(stream, "picture", options);
    // Only the opaque red pixel is left once the transparent black one is skipped.
    EXPECT_EQ(a.pixels, 1U);
    EXPECT_EQ(a.counts[0][255], 1U);
}

// PNG transparency beyond one transparent palette entry: translucent and several transparent
// palette entries, and the transparent colour of grey and RGB pictures (compared with the stored
// samples, 16-bit ones before they are rounded to 8 bits).
struct TransparencyRow {
    std::string name;
    std::function<Bytes()> file;
    std::vector<int> alphas;  // each pixel's
};

class PngTransparency : public testing::TestWithParam<TransparencyRow> {};

// The expected numbers are worked out from the row's list of alphas. For {0, 128, 255, 255, 128}
// that is 1 transparent, 2 translucent, 4 pixels when skipping, and an alpha histogram with 1 at
// level 0 and 2 each at 128 and 255.
TEST_P(PngTransparency, EveryModeSeesEachPixelsAlpha) {
    const TransparencyRow& row = GetParam();
    const Bytes file = row.file();
    hgm::AlphaShare share;
    // The braces zero the counts, which the loop then only increments.
    hgm::LevelCounts alphaCounts{};
    for (const int a : row.alphas) {
        share.transparent += a == 0 ? 1 : 0;
        share.translucent += a > 0 && a < 255 ? 1 : 0;
        ++alphaCounts[static_cast<std::size_t>(a)];
    }
    const std::uint64_t all = row.alphas.size();
    for (const AlphaMode mode : {AlphaMode::Ignore, AlphaMode::Skip, AlphaMode::Channel}) {
        // Names the mode in a failure message, since the three share the same checks.
        SCOPED_TRACE(static_cast<int>(mode));
        hgm::AnalysisOptions options;
        options.alpha = mode;
        options.distinct = true;
        const hgm::PictureAnalysis a = hgm::AnalyzeBytes(file, "picture", options);
        ASSERT_TRUE(a.alpha.has_value());
        EXPECT_EQ(a.alpha->transparent, share.transparent);
        EXPECT_EQ(a.alpha->translucent, share.translucent);
        // Only fully transparent pixels are skipped; translucent ones are still counted.
        EXPECT_EQ(a.pixels, mode == AlphaMode::Skip ? all - share.transparent : all);
        ASSERT_EQ(a.alphaCounts.has_value(), mode == AlphaMode::Channel);
        if (a.alphaCounts) {
            EXPECT_EQ(*a.alphaCounts, alphaCounts);
        }
    }
    // The description of the file counts alpha by its own call, and must agree with the analysis.
    const hgm::PictureInfo info = hgm::DescribeBytes(file, "picture");
    ASSERT_TRUE(info.alpha.has_value());
    EXPECT_EQ(info.alpha->transparent, share.transparent);
    EXPECT_EQ(info.alpha->translucent, share.translucent);
}

// Makes a one-row picture with a pixel for each index. The trns list holds the alphas of the first
// palette entries and may be shorter than the four colours, in which case the rest are opaque.
// Indices must stay below 4.
Bytes PaletteWithAlpha(std::vector<png_byte> trns, std::vector<std::uint16_t> indices) {
    codectest::PngFixture f =
        codectest::MakePngFixture(static_cast<int>(indices.size()), 1, PNG_COLOR_TYPE_PALETTE, 8);
    f.palette = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {0, 255, 0}};
    f.samples = std::move(indices);
    f.trns = std::move(trns);
    return codectest::EncodePng(f);
}

// Makes a one-row picture with one colour marked transparent. The width follows from the samples:
// 12 of them in RGB, three to a pixel, give 4 pixels. Any colour type but RGB is taken to have one
// sample per pixel, so it suits grey besides.
Bytes Keyed(int colorType, int bitDepth, png_color_16 key, std::vector<std::uint16_t> samples) {
    const std::size_t channels = colorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
    codectest::PngFixture f = codectest::MakePngFixture(static_cast<int>(samples.size() / channels),
                                                        1, colorType, bitDepth);
    f.samples = std::move(samples);
    f.trnsColor = key;
    return codectest::EncodePng(f);
}

// The key for an RGB picture, at the bit depth of its samples. The braces zero the fields that are
// not set.
png_color_16 Rgb16(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
    png_color_16 c{};
    c.red = r;
    c.green = g;
    c.blue = b;
    return c;
}

// The key for a grey picture, which libpng keeps in a field apart from the three colours.
png_color_16 Grey16(std::uint16_t v) {
    png_color_16 c{};
    c.gray = v;
    return c;
}

// In the 16-bit row 0x1234 is the key and 0x1235 is not, though both round to 8-bit level 18;
// comparing after rounding would make the middle pixel transparent too. In the 2-bit row the key 1
// matches the stored sample 1, not its 8-bit value 85. The RGB row ends with (255, 0, 1), one step
// from the key in blue alone, which must stay opaque. The palette of two opaque tRNS entries still
// expects a share, with both counts 0.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PngTransparency,
    testing::Values(
        TransparencyRow{"translucent palette entries",
                        [] {
                            return PaletteWithAlpha({0, 128, 255}, {0, 1, 2, 3, 1});
                        },
                        {0, 128, 255, 255, 128}},
        TransparencyRow{"several transparent palette entries",
                        [] {
                            return PaletteWithAlpha({0, 0}, {0, 1, 2, 2, 3});
                        },
                        {0, 0, 255, 255, 255}},
        TransparencyRow{"an opaque tRNS palette",
                        [] {
                            return PaletteWithAlpha({255, 255}, {0, 1});
                        },
                        {255, 255}},
        TransparencyRow{"RGB colour",
                        [] {
                            return Keyed(PNG_COLOR_TYPE_RGB, 8, Rgb16(255, 0, 0),
                                         {255, 0, 0, 0, 255, 0, 255, 0, 0, 255, 0, 1});
                        },
                        {0, 255, 0, 255}},
        TransparencyRow{"grey level",
                        [] {
                            return Keyed(PNG_COLOR_TYPE_GRAY, 8, Grey16(100), {100, 50, 100});
                        },
                        {0, 255, 0}},
        TransparencyRow{"16-bit RGB colour",
                        [] {
                            return Keyed(PNG_COLOR_TYPE_RGB, 16, Rgb16(0x1234, 0, 9),
                                         {0x1234, 0, 9, 0x1235, 0, 9, 0x1234, 0, 9});
                        },
                        {0, 255, 0}},
        TransparencyRow{"2-bit grey level",
                        [] {
                            return Keyed(PNG_COLOR_TYPE_GRAY, 2, Grey16(1), {0, 1, 2, 1, 3});
                        },
                        {255, 0, 255, 0, 255}}),
    fixtures::CaseNameOfRow{});

struct InfoRow {
    std::string name;
    std::function<Bytes()> file;
    // Empty when the picture has no alpha, for which the test ends after checking that the
    // description has none either.
    std::optional<hgm::AlphaShare> share;
};

class AlphaInfo : public testing::TestWithParam<InfoRow> {};

TEST_P(AlphaInfo, SaysHowManyPixelsAreTransparent) {
    const InfoRow& row = GetParam();
    const hgm::PictureInfo info = hgm::DescribeBytes(row.file(), "picture");
    ASSERT_EQ(info.alpha.has_value(), row.share.has_value());
    if (!row.share) return;
    EXPECT_EQ(info.alpha->transparent, row.share->transparent);
    EXPECT_EQ(info.alpha->translucent, row.share->translucent);
    // Checks the yes or no answer as well as the two counts it goes with.
    EXPECT_EQ(info.alpha->Opaque(), row.share->Opaque());
}

// The opaque RGBA picture and the RGB one look alike, but the first must report a share of zeros
// and the second none.
INSTANTIATE_TEST_SUITE_P(
    Pictures, AlphaInfo,
    testing::Values(InfoRow{"RGBA PNG", [] { return RgbaPng(true); }, kAlsoTranslucent},
                    InfoRow{"opaque RGBA PNG", [] { return RgbaPng(false, 255, 255); }, kOpaque},
                    InfoRow{"palette PNG", PalettePng, kOneTransparent},
                    InfoRow{"GIF", TransparentGif, kOneTransparent},
                    InfoRow{"RGB PNG", RgbPng, std::nullopt}),
    fixtures::CaseNameOfRow{});

}  // namespace
