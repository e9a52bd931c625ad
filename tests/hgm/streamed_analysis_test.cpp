// The plain API analyses pictures band by band without holding them; its numbers must be the
// unit's methods' on the whole decoded bitmap, for every pixel format a decoder delivers and
// every way rows arrive (written into the bands, handed over from a decoder's own memory in one
// call or row by row, bottom-up or top-down, in one band or many).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "case_name.h"
#include "codec_fixtures.h"
#include "hgm/channel_histogram.h"
#include "hgm/picture_analysis.h"
#include "hgm/rgb_count.h"
#include "hgm/top_colors.h"
#include "pnm_fixtures.h"
#include "tiff_fixtures.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"
#include "webp_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes from a fixed seed; `mask` keeps the colours few enough to repeat.
Bytes Noise(std::size_t count, std::uint32_t seed, std::uint8_t mask = 0xFF) {
    Bytes out(count);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>((x >> 24) & mask);
    }
    return out;
}

std::size_t RowBytes(int width, int bits) {
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
}

Bytes Bmp(int width, int height, int bits, std::uint8_t mask, std::vector<std::uint32_t> masks = {},
          int tableEntries = 0, bool topDown = false) {
    bmptest::BmpFields f;
    f.width = width;
    f.height = topDown ? -height : height;
    f.bitCount = static_cast<std::uint16_t>(bits);
    if (!masks.empty()) {
        f.compression = 3;  // bit fields
        f.masks = std::move(masks);
    }
    if (tableEntries > 0) {
        f.table = bmptest::RampTable(tableEntries);
        f.colorsUsed = static_cast<std::uint32_t>(tableEntries);
    }
    f.pixels = Noise(RowBytes(width, bits) * static_cast<std::size_t>(height),
                     static_cast<std::uint32_t>(width * 31 + height + bits), mask);
    return bmptest::BuildBmp(f);
}

// `colours`: palette entries repeat the first so many colours (0: every entry its own).
Bytes Png(int width, int height, int colorType, int depth, bool interlaced, std::uint16_t mask,
          int colours = 0) {
    auto fixture = codectest::MakePngFixture(width, height, colorType, depth, interlaced);
    const std::size_t samples = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                static_cast<std::size_t>(codectest::PngChannels(colorType));
    const Bytes noise = Noise(2 * samples, static_cast<std::uint32_t>(width + 7 * height));
    fixture.samples.resize(samples);
    const std::uint32_t top = (1u << depth) - 1;
    for (std::size_t i = 0; i < samples; ++i) {
        const std::uint32_t v = (std::uint32_t{noise[2 * i]} << 8) | noise[2 * i + 1];
        fixture.samples[i] = static_cast<std::uint16_t>((v & mask) % (top + 1));
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int entry = 0; entry <= static_cast<int>(top); ++entry) {
            const int i = colours > 0 ? entry % colours : entry;
            fixture.palette.push_back({static_cast<png_byte>(i * 7), static_cast<png_byte>(i * 3),
                                       static_cast<png_byte>(255 - i)});
        }
    }
    return codectest::EncodePng(fixture);
}

std::vector<std::uint16_t> Samples(int width, int height, std::uint8_t mask) {
    const Bytes noise =
        Noise(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3,
              static_cast<std::uint32_t>(width * 13 + height), mask);
    return {noise.begin(), noise.end()};
}

Bytes Ppm(int width, int height) {
    return pnmtest::Pnm(6, width, height, 255, Samples(width, height, 0xFF));
}

Bytes Tiff(int width, int height, std::uint32_t rowsPerStrip,
           std::uint16_t compression = COMPRESSION_NONE) {
    tifftest::TiffPage page;
    page.compression = compression;
    page.width = static_cast<std::uint32_t>(width);
    page.height = static_cast<std::uint32_t>(height);
    page.rowsPerStrip = rowsPerStrip;
    page.samples = Samples(width, height, 0xFF);
    return tifftest::WriteTiff(page);
}

Bytes LossyWebP(int width, int height) {
    codectest::WebPStill still;
    still.width = width;
    still.height = height;
    still.samples = Noise(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3,
                          static_cast<std::uint32_t>(width + height), 0xF0);
    return codectest::EncodeWebP(still);
}

Bytes Jpeg(int width, int height) {
    codectest::JpegFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.components = 3;
    fixture.input = JCS_RGB;
    fixture.samples =
        Noise(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 5, 0xFF);
    return codectest::EncodeJpeg(fixture);
}

struct Case {
    std::string name;
    std::function<Bytes()> file;
};

class StreamedAnalysis : public ::testing::TestWithParam<Case> {};

TEST_P(StreamedAnalysis, EqualsTheMethodsOnTheWholeBitmap) {
    const Bytes file = GetParam().file();
    vcl::TMemoryStream stream{Bytes(file)};
    vcl::TBitmap bitmap;
    vcl::ReadPicture(stream, bitmap);
    std::array<hgm::TChannelCounts, 4> counts{};
    vcl::TBitmap charts[4];
    hgm::GetHistoGram(bitmap, counts[0], counts[1], counts[2], counts[3], charts[0], charts[1],
                      charts[2], charts[3]);
    const hgm::TopColors top = hgm::FindTopColors(bitmap, 12);

    hgm::AnalysisOptions levels;
    levels.distinct = true;
    const hgm::PictureAnalysis streamed = hgm::AnalyzeBytes(file, "picture", levels);
    hgm::AnalysisOptions frequent;
    frequent.counts = false;
    frequent.topColors = 12;
    const hgm::PictureAnalysis ranked = hgm::AnalyzeBytes(file, "picture", frequent);

    EXPECT_EQ(streamed.width, bitmap.Width());
    EXPECT_EQ(streamed.height, bitmap.Height());
    for (std::size_t c = 0; c < 4; ++c) {
        for (std::size_t level = 0; level < 256; ++level) {
            ASSERT_EQ(streamed.counts[c][level], static_cast<std::uint64_t>(counts[c][level]))
                << hgm::kChannelNames[c] << " level " << level;
        }
    }
    EXPECT_EQ(streamed.distinct, hgm::GetRGBCount(bitmap));
    levels.secondThread = false;
    const hgm::PictureAnalysis alone = hgm::AnalyzeBytes(file, "picture", levels);
    EXPECT_EQ(alone.counts, streamed.counts) << "counted on one thread";
    EXPECT_EQ(alone.distinct, streamed.distinct) << "counted on one thread";
    EXPECT_EQ(ranked.distinct, top.distinct);
    EXPECT_EQ(ranked.top, top.top);
}

const std::vector<std::uint32_t> k565 = {0xF800, 0x07E0, 0x001F};
const std::vector<std::uint32_t> k444 = {0x0F00, 0x00F0, 0x000F};
const std::vector<std::uint32_t> k101010 = {0x3FF00000, 0x000FFC00, 0x000003FF};

std::vector<Case> Cases() {
    return {
        // 24-bit rows written into the bands: one band, several, more pixels than keys sort.
        {"bmp 24 bit 3x2", [] { return Bmp(3, 2, 24, 0xFF); }},
        {"bmp 24 bit bottom-up 1001x300", [] { return Bmp(1001, 300, 24, 0xF3); }},
        {"bmp 24 bit top-down 333x421", [] { return Bmp(333, 421, 24, 0xFF, {}, 0, true); }},
        {"bmp 24 bit rows wider than a band 90000x3", [] { return Bmp(90000, 3, 24, 0x7F); }},
        // Rows without padding are counted where the file holds them, in bands of their own.
        {"bmp 24 bit in place bottom-up 1000x700", [] { return Bmp(1000, 700, 24, 0xFF); }},
        {"bmp 24 bit in place top-down 1000x301",
         [] { return Bmp(1000, 301, 24, 0xFF, {}, 0, true); }},
        // Rows converted on their way into the bands.
        {"bmp 32 bit 500x300", [] { return Bmp(500, 300, 32, 0xFF); }},
        {"bmp 16 bit 555 401x333", [] { return Bmp(401, 333, 16, 0xFF); }},
        {"bmp 16 bit 565 401x333", [] { return Bmp(401, 333, 16, 0xFF, k565); }},
        {"bmp 16 bit custom 4-4-4 257x260", [] { return Bmp(257, 260, 16, 0xFF, k444); }},
        {"bmp 32 bit custom 10-10-10 300x230", [] { return Bmp(300, 230, 32, 0xFF, k101010); }},
        {"bmp 8 bit 256 entries 640x480", [] { return Bmp(640, 480, 8, 0xFF, {}, 256); }},
        {"bmp 8 bit short palette 300x301", [] { return Bmp(300, 301, 8, 0xFF, {}, 40); }},
        {"bmp 4 bit 9 entries 1001x77", [] { return Bmp(1001, 77, 4, 0xFF, {}, 9); }},
        {"bmp 1 bit 1003x90", [] { return Bmp(1003, 90, 1, 0xFF, {}, 2); }},
        // A decoder's own rows, handed over in bands (fast PNG) or row by row (libpng's
        // interlaced path, which holds every row until its last pass).
        {"png rgb 2000x400", [] { return Png(2000, 400, PNG_COLOR_TYPE_RGB, 8, false, 0xF0F0); }},
        {"png rgb interlaced 301x257",
         [] { return Png(301, 257, PNG_COLOR_TYPE_RGB, 8, true, 0xFFFF); }},
        {"png rgba 16 bit 310x250",
         [] { return Png(310, 250, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, 0xFFFF); }},
        {"png grey 2 bit 700x100", [] { return Png(700, 100, PNG_COLOR_TYPE_GRAY, 2, false, 3); }},
        {"png palette 4 bit 333x333",
         [] { return Png(333, 333, PNG_COLOR_TYPE_PALETTE, 4, false, 0xFF); }},
        {"png palette interlaced 8 bit 129x131",
         [] { return Png(129, 131, PNG_COLOR_TYPE_PALETTE, 8, true, 0xFF); }},
        // RGB rows swapped to BGR where the file holds them, in several bands.
        {"ppm 1001x700", [] { return Ppm(1001, 700); }},
        {"tiff uncompressed one strip 1001x700", [] { return Tiff(1001, 700, 0); }},
        {"tiff uncompressed strips of 9 rows 1001x700", [] { return Tiff(1001, 700, 9); }},
        // libtiff's strips decoded into the bands as far as they reach.
        {"tiff deflate strips of 5 rows 1001x700",
         [] { return Tiff(1001, 700, 5, COMPRESSION_ADOBE_DEFLATE); }},
        {"tiff lzw strips of 64 rows 1001x700",
         [] { return Tiff(1001, 700, 64, COMPRESSION_LZW); }},
        // libwebp's finished rows copied into the bands; libjpeg's written into them.
        {"webp lossy 1001x700", [] { return LossyWebP(1001, 700); }},
        {"jpeg 1024x700", [] { return Jpeg(1024, 700); }},
        // Indices are counted as such: entries of one colour must count as that one colour.
        {"png palette 8 bit repeating 13 colours 211x97",
         [] { return Png(211, 97, PNG_COLOR_TYPE_PALETTE, 8, false, 0xFF, 13); }},
    };
}

INSTANTIATE_TEST_SUITE_P(, StreamedAnalysis, ::testing::ValuesIn(Cases()),
                         fixtures::CaseNameOfRow());

TEST(StreamedAnalysisFailure, ADamagedFileIsRefusedNamingIt) {
    Bytes file = Bmp(200, 200, 24, 0xFF);
    file.resize(file.size() / 2);
    try {
        (void)hgm::AnalyzeBytes(file, "cut.bmp");
        FAIL() << "a cut file was analysed";
    } catch (const vcl::EInvalidGraphic& e) {
        EXPECT_EQ(std::string(e.what()).rfind("cut.bmp: ", 0), 0u) << e.what();
    }
}

}  // namespace
