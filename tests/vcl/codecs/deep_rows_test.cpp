// Deep rows: a sink that asks for them gets a deeper picture's stored samples, grey as R = G = B,
// beside 8-bit rows that are exactly those of a sink that asks for none; pictures of 8 bits or
// fewer, and kinds a reader gives only as 8-bit levels, come without deep rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "case_name.h"
#include "checking_sink.h"
#include "codec_fixtures.h"
#include "dng_fixtures.h"
#include "heif_fixtures.h"
#include "j2k_fixtures.h"
#include "jxl_fixtures.h"
#include "pnm_fixtures.h"
#include "tiff_fixtures.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Samples over the whole range of `bits`, both extremes present.
std::vector<std::uint16_t> Samples(std::size_t count, int bits) {
    // The largest value of the depth, such as 1023 for 10 bits and 65535 for 16.
    const std::uint32_t top = (1u << bits) - 1;
    std::vector<std::uint16_t> out(count);
    // The fixed seed gives the same samples at every run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so 8 of them are dropped
        // before the value is brought into 0..top.
        out[i] = static_cast<std::uint16_t>((seed >> 8) % (top + 1));
    }
    // The extremes are written over the first two samples, so count must be at least 2.
    out[0] = 0;
    out[1] = static_cast<std::uint16_t>(top);
    return out;
}

// Stored samples of `stored` channels (1 grey, 2 grey+alpha, 3 RGB, 4 RGBA) as deep rows give
// them: R, G, B (grey repeated), then alpha.
std::vector<std::uint16_t> AsDeep(const std::vector<std::uint16_t>& s, int stored) {
    // Grey with alpha {5, 9} becomes {5, 5, 5, 9} and a lone grey 5 becomes {5, 5, 5}, while RGB
    // and RGBA come out as they went in. The result has three channels without alpha and four with
    // it.
    std::vector<std::uint16_t> out;
    const bool grey = stored <= 2;
    const bool alpha = stored == 2 || stored == 4;
    // Each step takes one pixel, so the number of samples must be a multiple of the stored
    // channels.
    for (std::size_t i = 0; i < s.size(); i += static_cast<std::size_t>(stored)) {
        out.push_back(s[i]);
        out.push_back(grey ? s[i] : s[i + 1]);
        out.push_back(grey ? s[i] : s[i + 2]);
        // Alpha is the last sample of its pixel: the second of two or the fourth of four.
        if (alpha) out.push_back(s[i + static_cast<std::size_t>(stored) - 1]);
    }
    return out;
}

// The file and its expected samples are functions that hold their own copies of what they need, as
// they are called long after the helper that built the case has returned.
struct DeepCase {
    std::string name;
    std::function<Bytes()> make;
    int width = 0;
    int height = 0;
    int bits = 0;  // of the deep rows; 0: none come
    // The deep rows' samples, row by row; null: whatever the reader developed, of which the
    // 8-bit rows are the nearest levels.
    std::function<std::vector<std::uint16_t>()> expected;
};

void PrintTo(const DeepCase& row, std::ostream* out) {
    *out << row.name;
}

// The stored channel count must agree with the colour type, as it sets both how many samples are
// made and how AsDeep groups them.
DeepCase Png(const std::string& name, int colorType, int bits, bool interlaced, int stored) {
    constexpr int kWidth = 9;
    constexpr int kHeight = 7;
    const auto samples = Samples(kWidth * kHeight * static_cast<std::size_t>(stored), bits);
    // A depth of 8 or less is recorded as 0 bits, which tells the test to expect no deep rows; the
    // expected samples are then not asked for.
    return {name,
            [=] {
                auto f = codectest::MakePngFixture(kWidth, kHeight, colorType, bits, interlaced);
                f.samples = samples;
                return codectest::EncodePng(f);
            },
            kWidth,
            kHeight,
            bits > 8 ? bits : 0,
            [=] { return AsDeep(samples, stored); }};
}

DeepCase Tiff(const std::string& name, int bits, int stored, std::uint16_t photometric,
              std::uint16_t planar, bool tiled) {
    // The tiled picture of 20 x 18 needs 2 x 2 tiles of 16, with only 4 columns in the right ones
    // and 2 rows in the lower ones.
    const std::uint32_t width = tiled ? 20 : 11;
    const std::uint32_t height = tiled ? 18 : 5;
    auto samples = Samples(width * height * static_cast<std::size_t>(stored), bits);
    tifftest::TiffPage page;
    page.width = width;
    page.height = height;
    page.bits = static_cast<std::uint16_t>(bits);
    page.samplesPerPixel = static_cast<std::uint16_t>(stored);
    page.photometric = photometric;
    page.planar = planar;
    // The striped picture's 5 rows make three strips, the last of a single row.
    page.rowsPerStrip = 2;
    if (tiled) page.tileWidth = page.tileLength = 16;
    // Two or four samples a pixel mean that the last one is alpha, which the file has to declare.
    if (stored == 2 || stored == 4) page.extraSamples = {EXTRASAMPLE_UNASSALPHA};
    page.samples = samples;
    // The page keeps the samples as stored, while this copy becomes what the deep rows should
    // show.
    std::vector<std::uint16_t> shown = samples;
    if (photometric == PHOTOMETRIC_MINISWHITE) {
        // Where the smallest value is white, the deep rows come turned round to the usual sense:
        // at 16 bits a stored 0 is expected as 65535 and 1000 as 64535.
        for (auto& v : shown) v = static_cast<std::uint16_t>(((1u << bits) - 1) - v);
    }
    return {name,
            [=] { return tifftest::WriteTiff(page); },
            static_cast<int>(width),
            static_cast<int>(height),
            bits > 8 ? bits : 0,
            [=] { return AsDeep(shown, stored); }};
}

// The bits are given beside maxval: 1000 needs 10, 511 needs 9, and 0 says that no deep rows come.
// With 0 the expected samples are never asked for, so it does no harm that AsDeep would take the
// four CMYK samples for RGBA.
DeepCase Pam(const std::string& name, std::uint32_t maxval, int depth, const std::string& tuple,
             int bits, int stored) {
    constexpr int kWidth = 6;
    constexpr int kHeight = 70;  // more than a band of rows
    auto samples = Samples(kWidth * kHeight * static_cast<std::size_t>(depth), 16);
    // Brings the 16-bit samples into 0..maxval. For 1000 the sample 65535 becomes 65535 % 1001 =
    // 470, and for 65535 nothing changes.
    for (auto& v : samples) v = static_cast<std::uint16_t>(v % (maxval + 1));
    return {name,   [=] { return pnmtest::Pam(kWidth, kHeight, depth, maxval, tuple, samples); },
            kWidth, kHeight,
            bits,   [=] { return AsDeep(samples, stored); }};
}

// Lossless HEIF (x265 writes 10 bits) and AVIF (aom writes 12): the samples as coded.
DeepCase Heif(const std::string& name, heif_compression_format compression, int bits, bool alpha) {
    constexpr int kWidth = 8;
    constexpr int kHeight = 6;
    const int stored = alpha ? 4 : 3;
    const auto samples = Samples(kWidth * kHeight * static_cast<std::size_t>(stored), bits);
    return {name,
            [=] {
                codectest::HeifFixture f;
                f.compression = compression;
                // The test compares the samples exactly, which a lossy coding would not survive.
                f.lossless = true;
                f.pictures = {{kWidth, kHeight, bits, alpha, samples}};
                return codectest::EncodeHeif(f);
            },
            kWidth,
            kHeight,
            bits > 8 ? bits : 0,
            [=] { return AsDeep(samples, stored); }};
}

// JPEG 2000 components of one precision; signed samples come shifted up by half the range.
DeepCase J2k(const std::string& name, int components, int bits, bool isSigned) {
    constexpr int kWidth = 7;
    constexpr int kHeight = 5;
    const auto samples = Samples(kWidth * kHeight * static_cast<std::size_t>(components), bits);
    codectest::J2kFixture f;
    f.width = kWidth;
    f.height = kHeight;
    f.components = components;
    f.bits = bits;
    f.isSigned = isSigned;
    // One or two components are grey, the second being alpha; three or more are RGB.
    f.colorSpace = components <= 2 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB;
    f.samples.resize(static_cast<std::size_t>(components));
    // For 16 signed bits the shift is 32768, so 0 is stored as -32768 and 65535 as 32767. The
    // expected samples stay unshifted, as the reader is to add the half range back.
    const std::int32_t shift = isSigned ? std::int32_t{1} << (bits - 1) : 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Deals the interleaved samples out to one plane for each component: with two, samples 0,
        // 2, 4 go to the grey plane and 1, 3, 5 to the alpha one.
        f.samples[i % static_cast<std::size_t>(components)].push_back(samples[i] - shift);
    }
    return {name,
            [=] { return codectest::EncodeJ2k(f); },
            kWidth,
            kHeight,
            bits > 8 ? bits : 0,
            [=] { return AsDeep(samples, components); }};
}

// Lossless JPEG XL of 16 bits, grey or RGBA.
DeepCase Jxl(const std::string& name, int colorChannels, bool alpha) {
    constexpr int kWidth = 6;
    constexpr int kHeight = 4;
    // Gives 1 for grey and 4 for RGBA, the two forms used below.
    const int stored = colorChannels + (alpha ? 1 : 0);
    codectest::JxlFixture f;
    f.width = kWidth;
    f.height = kHeight;
    f.colorChannels = colorChannels;
    f.alpha = alpha;
    f.bits = 16;
    std::vector<std::uint16_t> samples =
        Samples(kWidth * kHeight * static_cast<std::size_t>(stored), 16);
    // The loop steps over pixels of four samples, so alpha is meant to come with three colour
    // channels. It must run before the samples are copied into the frame and the expected rows, so
    // that both hold the opaque alpha.
    if (alpha) {
        // Opaque, so that no colour is changed by unpremultiplying.
        for (std::size_t k = 3; k < samples.size(); k += 4) samples[k] = 65535;
    }
    f.frames.push_back(samples);
    return {name, [=] { return codectest::EncodeJxl(f); }, kWidth, kHeight,
            16,   [=] { return AsDeep(samples, stored); }};
}

DeepCase Dng() {
    codectest::DngFixture f;  // LibRaw takes sensors of 22 photosites a side and more
    f.width = 32;
    f.height = 24;
    f.photosites.resize(static_cast<std::size_t>(f.width * f.height));
    for (std::size_t i = 0; i < f.photosites.size(); ++i) {
        // Values stay within 12 bits, 0 to 4095. As 611 is odd, none of the 768 photosites repeats
        // another's value: number 7 gets 4277 % 4096 = 181.
        f.photosites[i] = static_cast<std::uint16_t>((i * 611) % 4096);
    }
    // There are no expected samples, as the developed values are the raw converter's own. The test
    // then checks the deep rows against the 8-bit rows instead.
    return {"RAW DNG developed to 16 bits",
            [=] { return codectest::BuildDng(f); },
            f.width,
            f.height,
            16,
            nullptr};
}

// Every 16-bit value once: the 8-bit rows made beside the deep rows round as libpng does.
DeepCase PngEveryValue() {
    std::vector<std::uint16_t> samples(65536);
    // The counter is wider than a sample, as a 16-bit one would wrap to 0 and never reach 65536.
    for (std::size_t v = 0; v < samples.size(); ++v) samples[v] = static_cast<std::uint16_t>(v);
    return {"PNG grey 16 every value",
            [=] {
                // 256 x 256 pixels hold the 65536 values exactly once each.
                auto f = codectest::MakePngFixture(256, 256, PNG_COLOR_TYPE_GRAY, 16);
                f.samples = samples;
                return codectest::EncodePng(f);
            },
            256,
            256,
            16,
            [=] { return AsDeep(samples, 1); }};
}

// Cases named "has none" stand beside deep ones of the same format. The PNM rows mark the
// boundary: a maxval of 255 gives no deep rows, and 511 gives deep rows of 9 bits.
std::vector<DeepCase> DeepCases() {
    return {
        Png("PNG RGB 16", PNG_COLOR_TYPE_RGB, 16, false, 3),
        Png("PNG RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, 4),
        Png("PNG grey 16 interlaced", PNG_COLOR_TYPE_GRAY, 16, true, 1),
        Png("PNG grey+alpha 16 interlaced", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, 2),
        Png("PNG RGB 8 has none", PNG_COLOR_TYPE_RGB, 8, false, 3),
        PngEveryValue(),
        Tiff("TIFF RGB 16 strips", 16, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, false),
        Tiff("TIFF RGBA 16 planes", 16, 4, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, false),
        Tiff("TIFF grey 12 tiles", 12, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, true),
        Tiff("TIFF grey 16 min is white", 16, 1, PHOTOMETRIC_MINISWHITE, PLANARCONFIG_CONTIG,
             false),
        Tiff("TIFF RGB 10 tiles", 10, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, true),
        Tiff("TIFF RGB 8 has none", 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, false),
        Heif("HEIF 10 lossless", heif_compression_HEVC, 10, false),
        Heif("AVIF 12 lossless with alpha", heif_compression_AV1, 12, true),
        Heif("HEIF 8 has none", heif_compression_HEVC, 8, false),
        J2k("JPEG 2000 RGB 12", 3, 12, false),
        J2k("JPEG 2000 grey+alpha 16 signed", 2, 16, true),
        J2k("JPEG 2000 RGB 8 has none", 3, 8, false),
        Dng(),
        Jxl("JPEG XL grey 16", 1, false),
        Jxl("JPEG XL RGBA 16", 3, true),
        Pam("PNM RGB 65535", 65535, 3, "RGB", 16, 3),
        Pam("PNM grey 1000", 1000, 1, "GRAYSCALE", 10, 1),
        Pam("PNM RGBA 4095", 4095, 4, "RGB_ALPHA", 12, 4),
        Pam("PNM grey+alpha 511", 511, 2, "GRAYSCALE_ALPHA", 9, 2),
        Pam("PNM grey 255 has none", 255, 1, "GRAYSCALE", 0, 1),
        Pam("PNM CMYK 65535 has none", 65535, 4, "CMYK", 0, 4),
    };
}

class DeepRows : public ::testing::TestWithParam<DeepCase> {};

// The same file is decoded into two sinks, one of which asks for deep rows. Their 8-bit rows are
// compared first, then the deep rows with the stored samples or, where none are known, with the
// 8-bit rows.
TEST_P(DeepRows, AreTheStoredSamplesBesideTheSame8BitRows) {
    const DeepCase& row = GetParam();
    const Bytes file = row.make();
    codectest::CheckingSink plain(codectest::RowUse::Kept);
    codectest::CheckingSink deep(codectest::RowUse::Offered);
    // The request has to be made before decoding starts, as the rows arrive during it.
    deep.AskDeepRows();
    for (codectest::CheckingSink* sink : {&plain, &deep}) {
        // Each sink gets a new stream, so the second decoding starts at the beginning of the file
        // again.
        vcl::TBytesStream stream(file);
        vcl::DecodePicture(stream, *sink);
        ASSERT_EQ(sink->Faults(), "");
        ASSERT_TRUE(sink->Ended());
    }
    EXPECT_EQ(codectest::Difference(deep, plain), "");
    EXPECT_EQ(plain.Layout().DeepBits, 0);
    // The checks below index the deep rows by this layout, so a wrong depth ends the test here.
    ASSERT_EQ(deep.Layout().DeepBits, row.bits);
    if (row.bits == 0) {
        EXPECT_TRUE(deep.DeepRow(0).empty());
        return;
    }
    if (!row.expected) {
        // The 8-bit rows are the deep rows' nearest levels.
        const int channels = deep.Layout().DeepChannels;
        for (int y = 0; y < row.height; ++y) {
            const std::vector<std::uint16_t> words = deep.DeepRow(y);
            const std::uint8_t* bgr = deep.RowData(y);
            for (int x = 0; x < row.width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    const std::uint32_t v = words[static_cast<std::size_t>(x * channels + c)];
                    // The 8-bit rows hold blue first, so red, channel 0, is at byte 2 of the
                    // pixel. Adding 32767 before dividing rounds to the nearest level: 128 gives
                    // 65407 / 65535 = 0 and 129 gives 65662 / 65535 = 1. The largest product,
                    // 65535 * 255, fits 32 bits.
                    ASSERT_EQ(bgr[x * channels + 2 - c], (v * 255 + 32767) / 65535)
                        << x << "," << y << " channel " << c;
                }
            }
        }
        return;
    }
    const std::vector<std::uint16_t> expected = row.expected();
    const std::size_t perRow = expected.size() / static_cast<std::size_t>(row.height);
    // Ties the sink's layout to the expected samples before any row is cut out. The 9 x 7 grey PNG
    // expects 189 samples, 27 a row, which is 3 channels of 9 pixels.
    ASSERT_EQ(static_cast<std::size_t>(deep.Layout().DeepChannels * row.width), perRow);
    for (int y = 0; y < row.height; ++y) {
        // Row y of the expected samples starts perRow * y in and is compared whole, so a failure
        // names the first row that differs.
        const auto from = expected.begin() + static_cast<std::ptrdiff_t>(perRow) * y;
        ASSERT_EQ(deep.DeepRow(y),
                  std::vector<std::uint16_t>(from, from + static_cast<std::ptrdiff_t>(perRow)))
            << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DeepRows, ::testing::ValuesIn(DeepCases()),
                         fixtures::CaseNameOfRow{});

}  // namespace
