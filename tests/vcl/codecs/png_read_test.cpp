// Reading PNG files: every colour type and depth against an independent model of the samples,
// interlaced and not, and the refusal of damaged, cut-off and oversized files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec_fixtures.h"
#include "codecs/decoders.h"
#include "reader_harness.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace {

using codectest::Bytes;
using codectest::EncodePng;
using codectest::MakePngFixture;
using codectest::PngFixture;

// Deterministic samples over the whole range of a depth, with both extremes present.
std::vector<std::uint16_t> Samples(std::size_t count, int bitDepth, std::uint32_t seed) {
    const std::uint32_t top = (1u << bitDepth) - 1;
    std::vector<std::uint16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out[i] = static_cast<std::uint16_t>((seed >> 8) % (top + 1));
    }
    if (count > 0) out[0] = 0;
    if (count > 1) out[1] = static_cast<std::uint16_t>(top);
    return out;
}

// The 8-bit level a sample of this depth stands for.
int ToLevel(unsigned v, int bitDepth) {
    if (bitDepth == 16) return static_cast<int>((v * 255u + 32767u) / 65535u);
    return static_cast<int>(v * 255u / ((1u << bitDepth) - 1));
}

int IndexAt(const vcl::TBitmap& b, int x, int y) {
    const int bits = vcl::BitsPerPixel(b.PixelFormat());
    const std::uint8_t* row = b.ScanLine(y);
    const int bit = x * bits;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
}

void Decode(const Bytes& file, vcl::TBitmap& bitmap, const vcl::TImageLimits& limits = {}) {
    vcl::TBytesStream stream(file);
    vcl::ReadPng(stream, bitmap, limits);
}

struct Size {
    int width;
    int height;
};
// One pixel, odd widths that end mid-byte, and sizes where some interlace passes are empty.
constexpr Size kSizes[] = {{1, 1}, {13, 3}, {3, 1}, {9, 17}};

TEST(PngRead, PaletteImagesKeepTheirPaletteAndIndices) {
    struct Row {
        int bitDepth;
        int paletteSize;
        vcl::TPixelFormat format;
    };
    const Row rows[] = {
        {1, 2, vcl::pf1bit},
        {2, 3, vcl::pf4bit},  // no 2-bit bitmaps: widened to 4 bits
        {4, 11, vcl::pf4bit},
        {8, 200, vcl::pf8bit},
    };
    for (const Row& row : rows) {
        for (const Size size : kSizes) {
            for (const bool interlaced : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << row.bitDepth << "-bit " << size.width << "x" << size.height
                             << (interlaced ? " interlaced" : ""));
                PngFixture fixture = MakePngFixture(size.width, size.height, PNG_COLOR_TYPE_PALETTE,
                                                    row.bitDepth, interlaced);
                for (int i = 0; i < row.paletteSize; ++i) {
                    fixture.palette.push_back(png_color{static_cast<png_byte>(i * 3),
                                                        static_cast<png_byte>(255 - i),
                                                        static_cast<png_byte>(i * 7 % 256)});
                }
                fixture.samples.resize(static_cast<std::size_t>(size.width * size.height));
                for (std::size_t i = 0; i < fixture.samples.size(); ++i) {
                    fixture.samples[i] = static_cast<std::uint16_t>(
                        (i * 5 + i / 3) % static_cast<std::size_t>(row.paletteSize));
                }

                vcl::TBitmap bitmap;
                Decode(EncodePng(fixture), bitmap);
                ASSERT_EQ(bitmap.PixelFormat(), row.format);
                ASSERT_EQ(bitmap.Width(), size.width);
                ASSERT_EQ(bitmap.Height(), size.height);
                EXPECT_EQ(bitmap.ColorsUsed(), static_cast<std::uint32_t>(row.paletteSize));
                const auto palette = bitmap.PaletteEntries();
                ASSERT_GE(palette.size(), fixture.palette.size());
                for (std::size_t i = 0; i < fixture.palette.size(); ++i) {
                    EXPECT_EQ(palette[i],
                              (vcl::TPaletteEntry{fixture.palette[i].red, fixture.palette[i].green,
                                                  fixture.palette[i].blue, 0}));
                }
                for (int y = 0; y < size.height; ++y) {
                    for (int x = 0; x < size.width; ++x) {
                        ASSERT_EQ(IndexAt(bitmap, x, y),
                                  fixture.samples[static_cast<std::size_t>(y * size.width + x)])
                            << "pixel " << x << "," << y;
                    }
                }
            }
        }
    }
}

// Rows that end inside a byte: whatever a file leaves there, our rows hold zeros after the last
// pixel (libpng keeps the destination's bits there, and new rows start zeroed).
TEST(PngRead, BitsAfterTheLastPixelOfARowAreCleared) {
    for (const int bitDepth : {1, 2, 4}) {
        SCOPED_TRACE(::testing::Message() << bitDepth << "-bit");
        PngFixture fixture = MakePngFixture(3, 2, PNG_COLOR_TYPE_PALETTE, bitDepth);
        fixture.palette = {{0, 0, 0}, {255, 255, 255}};
        fixture.samples = {1, 1, 1, 0, 1, 1};
        fixture.setRowTails = true;
        vcl::TBitmap bitmap;
        Decode(EncodePng(fixture), bitmap);
        const int bits = vcl::BitsPerPixel(bitmap.PixelFormat());
        for (int y = 0; y < 2; ++y) {
            const std::uint8_t last = bitmap.ScanLine(y)[(3 * bits - 1) / 8];
            EXPECT_EQ(last & (0xFF >> (3 * bits % 8)), 0) << "row " << y;
        }
    }
}

struct DirectRow {
    int colorType;
    int bitDepth;
    vcl::TPixelFormat format;
};

const DirectRow kDirectRows[] = {
    {PNG_COLOR_TYPE_GRAY, 1, vcl::pf24bit},        {PNG_COLOR_TYPE_GRAY, 2, vcl::pf24bit},
    {PNG_COLOR_TYPE_GRAY, 4, vcl::pf24bit},        {PNG_COLOR_TYPE_GRAY, 8, vcl::pf24bit},
    {PNG_COLOR_TYPE_GRAY, 16, vcl::pf24bit},       {PNG_COLOR_TYPE_GRAY_ALPHA, 8, vcl::pf32bit},
    {PNG_COLOR_TYPE_GRAY_ALPHA, 16, vcl::pf32bit}, {PNG_COLOR_TYPE_RGB, 8, vcl::pf24bit},
    {PNG_COLOR_TYPE_RGB, 16, vcl::pf24bit},        {PNG_COLOR_TYPE_RGB_ALPHA, 8, vcl::pf32bit},
    {PNG_COLOR_TYPE_RGB_ALPHA, 16, vcl::pf32bit},
};

// "grey_alpha_16_bit"
std::string DirectRowName(const ::testing::TestParamInfo<DirectRow>& row) {
    const int type = row.param.colorType;
    const char* kind = type == PNG_COLOR_TYPE_GRAY         ? "grey"
                       : type == PNG_COLOR_TYPE_GRAY_ALPHA ? "grey_alpha"
                       : type == PNG_COLOR_TYPE_RGB        ? "rgb"
                                                           : "rgba";
    return std::string(kind) + "_" + std::to_string(row.param.bitDepth) + "_bit";
}

class PngReadDirect : public ::testing::TestWithParam<DirectRow> {};

TEST_P(PngReadDirect, GreyAndColourImagesBecome24Or32BitPixels) {
    const DirectRow& row = GetParam();
    for (const Size size : kSizes) {
        for (const bool interlaced : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << size.width << "x" << size.height << (interlaced ? " interlaced" : ""));
            const int channels = codectest::PngChannels(row.colorType);
            PngFixture fixture =
                MakePngFixture(size.width, size.height, row.colorType, row.bitDepth, interlaced);
            fixture.samples = Samples(static_cast<std::size_t>(size.width * size.height * channels),
                                      row.bitDepth, 77u + static_cast<std::uint32_t>(row.bitDepth));

            vcl::TBitmap bitmap;
            Decode(EncodePng(fixture), bitmap);
            ASSERT_EQ(bitmap.PixelFormat(), row.format);
            ASSERT_EQ(bitmap.Width(), size.width);
            ASSERT_EQ(bitmap.Height(), size.height);
            const int bytesPerPixel = row.format == vcl::pf32bit ? 4 : 3;
            for (int y = 0; y < size.height; ++y) {
                const std::uint8_t* pixel = bitmap.ScanLine(y);
                for (int x = 0; x < size.width; ++x, pixel += bytesPerPixel) {
                    const std::uint16_t* s =
                        &fixture.samples[static_cast<std::size_t>((y * size.width + x) * channels)];
                    const bool grey = channels <= 2;
                    const int r = ToLevel(s[0], row.bitDepth);
                    const int g = grey ? r : ToLevel(s[1], row.bitDepth);
                    const int b = grey ? r : ToLevel(s[2], row.bitDepth);
                    ASSERT_EQ(pixel[0], b) << "blue of " << x << "," << y;
                    ASSERT_EQ(pixel[1], g) << "green of " << x << "," << y;
                    ASSERT_EQ(pixel[2], r) << "red of " << x << "," << y;
                    if (bytesPerPixel == 4) {
                        ASSERT_EQ(pixel[3], ToLevel(s[channels - 1], row.bitDepth))
                            << "alpha of " << x << "," << y;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, PngReadDirect, ::testing::ValuesIn(kDirectRows), DirectRowName);

TEST(PngRead, SixteenBitLevelsAreRoundedToNearest) {
    // The boundaries of rounding v * 255 / 65535: 128.5 and 65406.5 lie between the rows.
    const struct {
        std::uint16_t sample;
        int level;
    } rows[] = {{0x0000, 0},   {0x0080, 0},   {0x0081, 1},   {0x7FFF, 127},
                {0x8000, 128}, {0xFF7E, 254}, {0xFF7F, 255}, {0xFFFF, 255}};
    PngFixture fixture =
        MakePngFixture(static_cast<int>(std::size(rows)), 1, PNG_COLOR_TYPE_GRAY, 16);
    for (const auto& row : rows) fixture.samples.push_back(row.sample);
    vcl::TBitmap bitmap;
    Decode(EncodePng(fixture), bitmap);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(bitmap.ScanLine(0)[3 * i], rows[i].level) << "sample " << rows[i].sample;
    }
}

// A small RGB picture with enough data that cuts can land inside each part of the file.
Bytes SamplePng() {
    PngFixture fixture = MakePngFixture(16, 16, PNG_COLOR_TYPE_RGB, 8);
    fixture.samples = Samples(16 * 16 * 3, 8, 5);
    return EncodePng(fixture);
}

// Rewrites the IHDR fields and its CRC, as a hostile or broken writer might have.
Bytes WithHeader(Bytes file, std::uint32_t width, std::uint32_t height, int bitDepth = -1) {
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i)
            file[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    put32(16, width);
    put32(20, height);
    if (bitDepth >= 0) file[24] = static_cast<std::uint8_t>(bitDepth);
    put32(29, static_cast<std::uint32_t>(crc32(0, file.data() + 12, 17)));
    return file;
}

// A failing read must leave the caller's bitmap as it was.
void ExpectRefused(const Bytes& file, const std::string& fragment,
                   const vcl::TImageLimits& limits = {}) {
    vcl::TBitmap bitmap;
    bitmap.SetPixelFormat(vcl::pf8bit);
    bitmap.SetSize(2, 3);
    try {
        Decode(file, bitmap, limits);
        ADD_FAILURE() << "accepted";
    } catch (const vcl::EInvalidGraphic& e) {
        EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
    }
    EXPECT_EQ(bitmap.PixelFormat(), vcl::pf8bit);
    EXPECT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.Height(), 3);
}

TEST(PngRead, DamagedFilesAreRefusedWithTheCodecsReason) {
    const Bytes whole = SamplePng();
    struct Row {
        const char* what;
        Bytes file;
        const char* fragment;
    };
    Bytes badSignature = whole;
    badSignature[1] = 'Q';
    Bytes badCrc = whole;
    badCrc[30] ^= 0x40;
    Bytes badData = whole;
    for (std::size_t i = 45; i < 60; ++i) badData[i] ^= 0x5A;  // inside the compressed pixels
    const Row rows[] = {
        {"signature", badSignature, "PNG"},
        {"header checksum", badCrc, "CRC"},
        {"bit depth", WithHeader(whole, 16, 16, 3), "bit depth"},
        {"zero width", WithHeader(whole, 0, 16), "width"},
        {"pixel data", badData, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ExpectRefused(row.file, row.fragment);
    }
}

TEST(PngRead, HeadersBeyondThePixelLimitAreRefusedBeforeDecoding) {
    // The one-pixel file claims to be far larger; the refusal must name the limit, not the
    // missing data, which shows it came from the header alone.
    const Bytes tiny = EncodePng([] {
        PngFixture fixture = MakePngFixture(1, 1, PNG_COLOR_TYPE_RGB, 8);
        fixture.samples = {1, 2, 3};
        return fixture;
    }());
    ExpectRefused(WithHeader(tiny, 100000, 100000), "100000x100000 pixels, more than the limit");
    ExpectRefused(WithHeader(tiny, 20000, 20000), "limit of 268435456");
    // Within the limit, but far more than the file's few bytes can hold even fully compressed:
    // refused before the 768 MB bitmap is made.
    ExpectRefused(WithHeader(tiny, 16000, 16000), "16000x16000 pixels but only");
    // A single side above the whole limit is refused in our words, not libpng's.
    ExpectRefused(WithHeader(tiny, 5000, 1),
                  "the PNG header declares 5000x1 pixels, more than the limit of 4096",
                  vcl::TImageLimits{4096});

    // A uniform picture compresses close to deflate's best ratio, and must still be accepted.
    PngFixture flat = MakePngFixture(4096, 600, PNG_COLOR_TYPE_RGB, 8);
    flat.samples.assign(4096 * 600 * 3, 0);
    const Bytes flatFile = EncodePng(flat);
    EXPECT_LT(flatFile.size() * 900, 4096u * 600 * 3) << "not compressed as densely as meant";
    vcl::TBitmap flatBitmap;
    EXPECT_NO_THROW(Decode(flatFile, flatBitmap));
    // The limit of a true header: the readers' table.
}

}  // namespace

namespace codectest {

std::vector<ReaderCase> PngReaderCases() {
    ReaderCase row;
    row.name = "PNG";
    row.make = SamplePng;
    row.width = 16;
    row.height = 16;
    row.decoder = vcl::DecodePng;
    row.cutReason = "ends before the picture is complete";
    return {row};
}

}  // namespace codectest
