// Reading TIFF files: every colour kind and depth in strips and tiles, interleaved and planar,
// against a model of the samples written by libtiff itself; palettes kept; the file's facts; and
// the refusal of cut-off files and of headers that the file cannot back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "case_name.h"
#include "codecs/decoders.h"
#include "reader_harness.h"
#include "tiff_fixtures.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace {

using tifftest::Bytes;
using tifftest::TiffPage;
using tifftest::WriteTiff;

// Any refusal comes out as an exception, so tests that expect a picture can call this bare and
// fail by themselves. Tests that expect a refusal go through RefusalOf instead.
vcl::TPictureReport Decode(const Bytes& file, vcl::TBitmap& bitmap,
                           const vcl::TImageLimits& limits = {}) {
    vcl::TBytesStream stream(file);
    return vcl::ReadPicture(stream, bitmap, limits);
}

// Refusals go through the checking sink, both ways of delivering rows.
using codectest::RefusalOf;

// Deterministic samples over the whole range of a depth, both extremes present.
std::vector<std::uint16_t> Samples(std::size_t count, int bits, std::uint32_t seed) {
    // The shift limits bits to 31, and the 16-bit result type limits it further to 16. At 16 bits
    // top is 65535, so top + 1 still fits the 32-bit modulus below.
    const std::uint32_t top = (1u << bits) - 1;
    std::vector<std::uint16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which is defined, so a seed gives the same
        // samples on every platform. The low bits of such a generator repeat after short periods,
        // hence the shift by 8 before the value is reduced.
        seed = seed * 1664525u + 1013904223u;
        out[i] = static_cast<std::uint16_t>((seed >> 8) % (top + 1));
    }
    // Both extremes go in last, over generated values. A single sample is therefore always 0,
    // while a one-pixel RGB picture gets 0, top and one generated value.
    if (count > 0) out[0] = 0;
    if (count > 1) out[1] = static_cast<std::uint16_t>(top);
    return out;
}

// Where sample 0 of pixel (x, y) is, in rows of `width` pixels of `channels` samples.
std::size_t Index(int x, int y, std::uint32_t width, int channels) {
    // The model is interleaved whatever the file's layout, so planar pictures use the same index.
    // In rows of 37 pixels with 3 channels, pixel (2, 1) starts at (1 * 37 + 2) * 3 = 117.
    return (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) *
           static_cast<std::size_t>(channels);
}

// The 8-bit level of a sample: the nearest to v * 255 / top (no ties, since top is odd).
int Level(unsigned v, int bits) {
    // For example 2048 at 12 bits is 2048 * 255 / 4095 = 127.53, which becomes 128.
    return static_cast<int>(std::lround(v * 255.0 / ((1u << bits) - 1)));
}

// The channels are plain ints so that the JPEG test can subtract two colours without wrapping, and
// so that they print as numbers and not as characters.
struct Rgb {
    int r;
    int g;
    int b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// GoogleTest finds this operator by argument-dependent lookup and uses it to show both colours
// when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// Packed rows hold the leftmost pixel in the highest bits. With 4 bits and x = 3, bit is 12: byte
// 1 is shifted by 8 - 4 - 4 = 0 and masked with 15, giving its low half. The depth has to divide
// 8, or a pixel would straddle two bytes.
int IndexAt(const vcl::TBitmap& b, int x, int y) {
    const int bits = vcl::BitsPerPixel(b.PixelFormat());
    const std::uint8_t* row = b.ScanLine(y);
    const int bit = x * bits;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
}

// Bitmaps with a palette are resolved through it, so a bilevel picture compares as black and white
// whichever index stands for which. Direct pixels lie as blue, green, red in memory and are turned
// round here.
Rgb ColourAt(const vcl::TBitmap& b, int x, int y) {
    if (vcl::PaletteCapacity(b.PixelFormat()) > 0) {
        const vcl::TPaletteEntry e = b.PaletteEntries()[static_cast<std::size_t>(IndexAt(b, x, y))];
        return {e.peRed, e.peGreen, e.peBlue};
    }
    // Each direct format other than pf32bit is read as 3 bytes a pixel, so callers check the pixel
    // format before they compare colours.
    const int bytes = b.PixelFormat() == vcl::pf32bit ? 4 : 3;
    const std::uint8_t* p = b.ScanLine(y) + x * bytes;
    return {p[2], p[1], p[0]};
}

// Valid for pf32bit alone: in a 24-bit row the same offset would land in a neighbouring pixel.
int AlphaAt(const vcl::TBitmap& b, int x, int y) {
    return b.ScanLine(y)[x * 4 + 3];
}

// Sets just what every page needs. Compression, layout, extra samples and the like keep TiffPage's
// defaults until the test changes them, and the samples have to be filled in before the page is
// written.
TiffPage Page(std::uint32_t width, std::uint32_t height, std::uint16_t photometric,
              std::uint16_t bits, std::uint16_t spp) {
    TiffPage p;
    p.width = width;
    p.height = height;
    p.photometric = photometric;
    p.bits = bits;
    p.samplesPerPixel = spp;
    return p;
}

// How the samples are laid out in the file.
struct Layout {
    const char* name;
    std::uint16_t planar;
    std::uint32_t rowsPerStrip;  // strips when tileWidth is 0
    // Also used as the tile's length, so tiles are square; 0 selects strips.
    std::uint32_t tileWidth;
    std::uint16_t compression;
    bool predictor;  // horizontal differencing, for 8 and 16 bits
};

// The palette test picks rows 0, 1 and 3 by index, so a new layout belongs at the end. At 37x19
// strips of 3 rows end in a strip of a single row, and 16x16 tiles make a grid of 3 by 2 with
// cut-off right and bottom tiles.
constexpr Layout kLayouts[] = {
    {"one strip", PLANARCONFIG_CONTIG, 0, 0, COMPRESSION_NONE, false},
    {"strips of 3 rows, LZW", PLANARCONFIG_CONTIG, 3, 0, COMPRESSION_LZW, false},
    {"strips of 4 rows, deflate, predictor", PLANARCONFIG_CONTIG, 4, 0, COMPRESSION_ADOBE_DEFLATE,
     true},
    {"16x16 tiles, PackBits", PLANARCONFIG_CONTIG, 0, 16, COMPRESSION_PACKBITS, false},
    {"planar strips of 5 rows", PLANARCONFIG_SEPARATE, 5, 0, COMPRESSION_NONE, false},
    {"planar 16x16 tiles, LZW, predictor", PLANARCONFIG_SEPARATE, 0, 16, COMPRESSION_LZW, true},
};

TiffPage WithLayout(TiffPage p, const Layout& layout) {
    p.planar = layout.planar;
    p.rowsPerStrip = layout.rowsPerStrip;
    p.tileWidth = p.tileLength = layout.tileWidth;
    p.compression = layout.compression;
    // The predictor is dropped for other depths and not reported, so a 4-bit or 12-bit picture in
    // a predictor layout tests the compression and the layout alone.
    if (layout.predictor && (p.bits == 8 || p.bits == 16)) p.predictor = PREDICTOR_HORIZONTAL;
    return p;
}

// spp counts the extra samples as well, and alpha, where there is one, is the last sample of the
// pixel. The tests take pf32bit to mean that the picture has alpha.
struct ColourVariant {
    const char* name;
    std::uint16_t photometric;
    std::uint16_t bits;
    std::uint16_t spp;
    std::vector<std::uint16_t> extra;
    vcl::TPixelFormat format;
    vcl::TColorType colorType;
};

// What a pixel of these samples must look like.
Rgb Expected(const ColourVariant& v, const std::uint16_t* s) {
    // The largest sample of this depth, which stands for full light or full ink, depending on the
    // photometric.
    const int top = (1 << v.bits) - 1;
    switch (v.photometric) {
        case PHOTOMETRIC_MINISBLACK:
            return {Level(s[0], v.bits), Level(s[0], v.bits), Level(s[0], v.bits)};
        case PHOTOMETRIC_MINISWHITE: {
            // Inverted at full depth before it is scaled: a 4-bit sample of 3 gives 15 - 3 = 12,
            // which is level 204.
            const int level = Level(static_cast<unsigned>(top - s[0]), v.bits);
            return {level, level, level};
        }
        case PHOTOMETRIC_SEPARATED: {
            // Each colour is the light left by its own ink times the light left by black. At 8
            // bits a cyan of 55 without black gives red 200, and full black gives 0 whatever the
            // other inks. The product starts with 255.0 and so runs in double; two 16-bit factors
            // multiplied as ints would overflow.
            auto ink = [&](int c) {
                return static_cast<int>(std::lround(255.0 * (top - s[c]) * (top - s[3]) /
                                                    (static_cast<double>(top) * top)));
            };
            return {ink(0), ink(1), ink(2)};
        }
        // RGB uses the first three samples; a fourth, alpha or unspecified, has no influence on
        // the colour expected.
        default:
            return {Level(s[0], v.bits), Level(s[1], v.bits), Level(s[2], v.bits)};
    }
}

// Without this GoogleTest would describe a failing parameter by its raw bytes.
void PrintTo(const ColourVariant& row, std::ostream* out) {
    *out << row.name;
}

// These two have to stay above kColourVariants, whose rows copy them: objects in one source file
// are initialised in the order of their definitions.
const std::vector<std::uint16_t> kNoExtra;
const std::vector<std::uint16_t> kAlphaExtra{EXTRASAMPLE_UNASSALPHA};

// One-bit grey keeps a 1-bit bitmap, deeper grey widens to 24 bits, and declared alpha makes it 32
// bits. An extra sample of unspecified meaning is dropped, so that row expects 24 bits and no
// alpha. CMYK is reported as Cmyk with alpha or without.
const ColourVariant kColourVariants[] = {
    {"bilevel", PHOTOMETRIC_MINISBLACK, 1, 1, kNoExtra, vcl::pf1bit, vcl::TColorType::Grey},
    {"bilevel, 0 is white", PHOTOMETRIC_MINISWHITE, 1, 1, kNoExtra, vcl::pf1bit,
     vcl::TColorType::Grey},
    {"grey 2-bit", PHOTOMETRIC_MINISBLACK, 2, 1, kNoExtra, vcl::pf24bit, vcl::TColorType::Grey},
    {"grey 4-bit, 0 is white", PHOTOMETRIC_MINISWHITE, 4, 1, kNoExtra, vcl::pf24bit,
     vcl::TColorType::Grey},
    {"grey 8-bit", PHOTOMETRIC_MINISBLACK, 8, 1, kNoExtra, vcl::pf24bit, vcl::TColorType::Grey},
    {"grey 12-bit", PHOTOMETRIC_MINISBLACK, 12, 1, kNoExtra, vcl::pf24bit, vcl::TColorType::Grey},
    {"grey 16-bit", PHOTOMETRIC_MINISBLACK, 16, 1, kNoExtra, vcl::pf24bit, vcl::TColorType::Grey},
    {"grey+alpha 8-bit", PHOTOMETRIC_MINISBLACK, 8, 2, kAlphaExtra, vcl::pf32bit,
     vcl::TColorType::GreyAlpha},
    {"grey+alpha 16-bit", PHOTOMETRIC_MINISBLACK, 16, 2, kAlphaExtra, vcl::pf32bit,
     vcl::TColorType::GreyAlpha},
    {"RGB 4-bit", PHOTOMETRIC_RGB, 4, 3, kNoExtra, vcl::pf24bit, vcl::TColorType::Rgb},
    {"RGB 8-bit", PHOTOMETRIC_RGB, 8, 3, kNoExtra, vcl::pf24bit, vcl::TColorType::Rgb},
    {"RGB 16-bit", PHOTOMETRIC_RGB, 16, 3, kNoExtra, vcl::pf24bit, vcl::TColorType::Rgb},
    {"RGBA 8-bit", PHOTOMETRIC_RGB, 8, 4, kAlphaExtra, vcl::pf32bit, vcl::TColorType::RgbAlpha},
    {"RGBA 16-bit", PHOTOMETRIC_RGB, 16, 4, kAlphaExtra, vcl::pf32bit, vcl::TColorType::RgbAlpha},
    {"RGB and an unspecified sample",
     PHOTOMETRIC_RGB,
     8,
     4,
     {EXTRASAMPLE_UNSPECIFIED},
     vcl::pf24bit,
     vcl::TColorType::Rgb},
    {"CMYK 8-bit", PHOTOMETRIC_SEPARATED, 8, 4, kNoExtra, vcl::pf24bit, vcl::TColorType::Cmyk},
    {"CMYK 16-bit", PHOTOMETRIC_SEPARATED, 16, 4, kNoExtra, vcl::pf24bit, vcl::TColorType::Cmyk},
    {"CMYK+alpha 8-bit", PHOTOMETRIC_SEPARATED, 8, 5, kAlphaExtra, vcl::pf32bit,
     vcl::TColorType::Cmyk},
};

class TiffColourKind : public ::testing::TestWithParam<ColourVariant> {};

// Writes the same samples in each layout, reads the file back and compares every pixel with what
// Expected works out from the samples, so a fault in one layout shows up under that layout's name.
TEST_P(TiffColourKind, InEveryLayout) {
    struct Size {
        std::uint32_t width;
        std::uint32_t height;
    };
    // One pixel; rows that end inside a byte; partial tiles on both edges.
    constexpr Size kSizes[] = {{1, 1}, {37, 19}};
    const ColourVariant& v = GetParam();
    for (const Layout& layout : kLayouts) {
        // With one sample per pixel there is a single plane, so separate planes would add nothing
        // to the interleaved layouts.
        if (layout.planar == PLANARCONFIG_SEPARATE && v.spp == 1) continue;
        for (const Size size : kSizes) {
            SCOPED_TRACE(::testing::Message() << v.name << ", " << layout.name << ", " << size.width
                                              << "x" << size.height);
            TiffPage p =
                WithLayout(Page(size.width, size.height, v.photometric, v.bits, v.spp), layout);
            p.extraSamples = v.extra;
            // The seed differs for each pair of depth and sample count, since spp stays below 7:
            // 8-bit RGB uses 8 * 7 + 3 = 59. The layouts of one variant share their samples.
            p.samples =
                Samples(std::size_t{size.width} * size.height * v.spp, v.bits, v.bits * 7u + v.spp);
            vcl::TBitmap bitmap;
            const vcl::TPictureReport report = Decode(WriteTiff(p), bitmap);
            // Fatal on purpose, as are the two size checks: the pixel loops below read rows by
            // this format and index the model by this size.
            ASSERT_EQ(bitmap.PixelFormat(), v.format);
            ASSERT_EQ(bitmap.Width(), static_cast<int>(size.width));
            ASSERT_EQ(bitmap.Height(), static_cast<int>(size.height));
            EXPECT_EQ(report.Facts.Format, vcl::TPictureFormat::Tiff);
            EXPECT_EQ(report.Facts.ColorType, v.colorType);
            EXPECT_EQ(report.Facts.BitsPerSample, v.bits);
            EXPECT_EQ(report.Facts.Alpha, v.format == vcl::pf32bit);
            EXPECT_EQ(report.Facts.Frames, 1);
            // The message is evaluated only when the check fails, which is when there is a
            // warning, so front() is never called on an empty list.
            EXPECT_TRUE(report.Warnings.empty()) << report.Warnings.front();
            for (int y = 0; y < bitmap.Height(); ++y) {
                for (int x = 0; x < bitmap.Width(); ++x) {
                    const std::uint16_t* s = &p.samples[Index(x, y, size.width, v.spp)];
                    // Stops at the first wrong pixel; a picture that is wrong throughout would
                    // otherwise report up to 703 failures for each layout.
                    ASSERT_EQ(ColourAt(bitmap, x, y), Expected(v, s)) << "pixel " << x << "," << y;
                    if (v.format == vcl::pf32bit) {
                        ASSERT_EQ(AlphaAt(bitmap, x, y), Level(s[v.spp - 1], v.bits))
                            << "alpha of " << x << "," << y;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TiffRead, TiffColourKind, ::testing::ValuesIn(kColourVariants),
                         fixtures::CaseNameOfRow());

TEST(TiffRead, PalettePicturesKeepTheirColourMapAndIndices) {
    const struct {
        std::uint16_t bits;
        vcl::TPixelFormat format;
    } rows[] = {
        {1, vcl::pf1bit},
        {2, vcl::pf4bit},  // no 2-bit bitmaps: widened to 4 bits
        {4, vcl::pf4bit},
        {8, vcl::pf8bit},
    };
    // Writers store an 8-bit level v as v * 257 or as v * 256: both must read back as v.
    for (const int scale : {257, 256}) {
        for (const auto& row : rows) {
            // One sample per pixel leaves nothing to separate into planes, so the planar layouts
            // are left out, and so is the one with a predictor.
            for (const Layout& layout : {kLayouts[0], kLayouts[1], kLayouts[3]}) {
                SCOPED_TRACE(::testing::Message()
                             << row.bits << "-bit, levels times " << scale << ", " << layout.name);
                TiffPage p = WithLayout(Page(37, 19, PHOTOMETRIC_PALETTE, row.bits, 1), layout);
                const std::size_t entries = std::size_t{1} << row.bits;
                std::vector<vcl::TPaletteEntry> colours;
                for (std::size_t i = 0; i < entries; ++i) {
                    // The casts wrap modulo 256, so green for entry 37 is 259 - 256 = 3. Red falls
                    // by one from entry to entry, which keeps all entries different, and a swapped
                    // or shifted map cannot pass.
                    const vcl::TPaletteEntry e{static_cast<std::uint8_t>(255 - i),
                                               static_cast<std::uint8_t>(i * 7),
                                               static_cast<std::uint8_t>(i * 3 + 1), 0};
                    colours.push_back(e);
                    // The largest product, 255 * 257 = 65535, still fits 16 bits. Scaling by 255 /
                    // 65535, as for samples, would not do for the other convention: 255 * 256 =
                    // 65280 would come back as 254.
                    p.red.push_back(static_cast<std::uint16_t>(e.peRed * scale));
                    p.green.push_back(static_cast<std::uint16_t>(e.peGreen * scale));
                    p.blue.push_back(static_cast<std::uint16_t>(e.peBlue * scale));
                }
                p.samples = Samples(37 * 19, row.bits, 5);
                vcl::TBitmap bitmap;
                const vcl::TPictureReport report = Decode(WriteTiff(p), bitmap);
                ASSERT_EQ(bitmap.PixelFormat(), row.format);
                EXPECT_EQ(report.Facts.ColorType, vcl::TColorType::Palette);
                EXPECT_EQ(report.Facts.BitsPerSample, row.bits);
                // Counts the file's entries and not the bitmap's capacity: the 2-bit picture
                // reports 4 colours in a 4-bit bitmap that has room for 16.
                EXPECT_EQ(bitmap.ColorsUsed(), entries);
                const auto palette = bitmap.PaletteEntries();
                // The palette may be longer than the file's map, but a shorter one has to stop the
                // test before the loop reads past its end.
                ASSERT_GE(palette.size(), entries);
                for (std::size_t i = 0; i < entries; ++i) EXPECT_EQ(palette[i], colours[i]) << i;
                for (int y = 0; y < 19; ++y) {
                    for (int x = 0; x < 37; ++x) {
                        // IndexAt reads at the bitmap's depth, so a 2-bit index 3 has to arrive as
                        // the 4-bit index 3 and not be scaled.
                        ASSERT_EQ(IndexAt(bitmap, x, y), p.samples[Index(x, y, 37, 1)])
                            << "pixel " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(TiffRead, BitsAfterTheLastPixelOfAPackedRowAreCleared) {
    // 3 pixels of 1 bit, all set, in tiles 16 wide: the tile's padding bits are set too.
    TiffPage p = Page(3, 2, PHOTOMETRIC_MINISBLACK, 1, 1);
    p.samples = {1, 1, 1, 1, 1, 1};
    // 0 writes strips, 16 writes tiles whose rows are longer than the picture's.
    for (const std::uint32_t tile : {0u, 16u}) {
        p.tileWidth = p.tileLength = tile;
        vcl::TBitmap bitmap;
        Decode(WriteTiff(p), bitmap);
        // 0xE0 is 1110 0000: three set pixels, then five cleared bits. Copying a tile's row as it
        // stands would bring its padding along.
        for (int y = 0; y < 2; ++y) EXPECT_EQ(bitmap.ScanLine(y)[0], 0xE0) << "tile " << tile;
    }
}

TEST(TiffRead, SixteenBitLevelsAreRoundedToNearest) {
    // The boundaries of rounding v * 255 / 65535: 128.5 and 65406.5 lie between the rows.
    const struct {
        std::uint16_t sample;
        int level;
    } rows[] = {{0x0000, 0},   {0x0080, 0},   {0x0081, 1},   {0x7FFF, 127},
                {0x8000, 128}, {0xFF7E, 254}, {0xFF7F, 255}, {0xFFFF, 255}};
    // One pixel for each row of the table. Taking the high byte alone would fail here: 0x0081
    // would give 0 where 129 / 257 = 0.502 rounds to 1, and 0xFF7E would give 255 where 254.498
    // rounds to 254.
    TiffPage p = Page(std::size(rows), 1, PHOTOMETRIC_MINISBLACK, 16, 1);
    for (const auto& row : rows) p.samples.push_back(row.sample);
    vcl::TBitmap bitmap;
    Decode(WriteTiff(p), bitmap);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(ColourAt(bitmap, static_cast<int>(i), 0).r, rows[i].level) << rows[i].sample;
    }
}

TEST(TiffRead, AssociatedAlphaIsTakenOutOfTheColours) {
    TiffPage p = Page(4, 1, PHOTOMETRIC_RGB, 8, 4);
    p.extraSamples = {EXTRASAMPLE_ASSOCALPHA};
    // Colours multiplied by alpha: (200, 100, 50) at alpha 255, 128, 1 and 0.
    p.samples = {200, 100, 50, 255, 100, 50, 25, 128, 1, 0, 0, 1, 0, 0, 0, 0};
    vcl::TBitmap bitmap;
    const vcl::TPictureReport report = Decode(WriteTiff(p), bitmap);
    EXPECT_TRUE(report.Facts.Alpha);
    // c * 255 / a, cut down and kept within 255.
    EXPECT_EQ(ColourAt(bitmap, 0, 0), (Rgb{200, 100, 50}));
    // 100 * 255 / 128 = 199.2, 50 gives 99.6 and 25 gives 49.8. The last two would be 100 and 50
    // if rounded, so this pixel pins down the cutting.
    EXPECT_EQ(ColourAt(bitmap, 1, 0), (Rgb{199, 99, 49}));
    // At alpha 1 the colour 1 becomes 1 * 255 / 1 = 255, the top of the range.
    EXPECT_EQ(ColourAt(bitmap, 2, 0), (Rgb{255, 0, 0}));
    // Alpha 0 leaves nothing to divide by, and the pixel is expected to be black.
    EXPECT_EQ(ColourAt(bitmap, 3, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(AlphaAt(bitmap, 1, 0), 128);
}

TEST(TiffRead, AnUndeclaredFourthSampleOfRgbIsAlpha) {
    // Many writers leave out ExtraSamples; libtiff warns, and readers take the sample for alpha.
    TiffPage p = Page(2, 1, PHOTOMETRIC_RGB, 8, 4);
    // extraSamples stays empty here. That differs from a fourth sample declared as unspecified,
    // which the colour table expects to be dropped.
    p.samples = {10, 20, 30, 128, 40, 50, 60, 255};
    vcl::TBitmap bitmap;
    const vcl::TPictureReport report = Decode(WriteTiff(p), bitmap);
    EXPECT_EQ(report.Facts.ColorType, vcl::TColorType::RgbAlpha);
    ASSERT_EQ(bitmap.PixelFormat(), vcl::pf32bit);
    EXPECT_EQ(ColourAt(bitmap, 0, 0), (Rgb{10, 20, 30}));
    EXPECT_EQ(AlphaAt(bitmap, 0, 0), 128);
}

// A smooth picture, which JPEG keeps within a few levels (up to 40x40 pixels).
std::vector<std::uint16_t> Smooth(std::uint32_t width, std::uint32_t height, int spp) {
    // The size bound keeps the channels within 8 bits: at (39, 39) they are 254, 35 and 255. A
    // larger picture would pass 255, and the falling channel would in time wrap below 0, since x
    // and y are unsigned.
    std::vector<std::uint16_t> out;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint16_t channels[] = {static_cast<std::uint16_t>(20 + 4 * x + 2 * y),
                                              static_cast<std::uint16_t>(230 - 3 * x - 2 * y),
                                              static_cast<std::uint16_t>(60 + 2 * x + 3 * y)};
            // Takes the first spp channels, so grey gets the first ramp only; spp may be at most
            // 3.
            out.insert(out.end(), channels, channels + spp);
        }
    }
    return out;
}

TEST(TiffRead, JpegCompressedPicturesDecodeCloseToTheirSamples) {
    const struct {
        const char* name;
        std::uint16_t photometric;
        std::uint16_t spp;
        // Set for the YCbCr rows, whose samples are handed over as RGB. They are therefore
        // compared as RGB after a conversion in each direction.
        bool fromRgb;
        std::uint32_t tile;
        vcl::TColorType colorType;
    } rows[] = {
        {"YCbCr 2x2 in strips", PHOTOMETRIC_YCBCR, 3, true, 0, vcl::TColorType::Rgb},
        {"YCbCr 2x2 in tiles", PHOTOMETRIC_YCBCR, 3, true, 16, vcl::TColorType::Rgb},
        {"RGB", PHOTOMETRIC_RGB, 3, false, 0, vcl::TColorType::Rgb},
        {"grey", PHOTOMETRIC_MINISBLACK, 1, false, 16, vcl::TColorType::Grey},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Neither side is a multiple of 16, so the last blocks, strips and tiles are only partly
        // covered by the picture.
        TiffPage p = Page(37, 35, row.photometric, 8, row.spp);
        p.compression = COMPRESSION_JPEG;
        p.jpegQuality = 95;
        p.jpegFromRgb = row.fromRgb;
        // JPEG with chroma halved in both directions works in units of 16 rows, and libtiff wants
        // strips to hold whole units. The 35 rows give strips of 16, 16 and 3.
        p.rowsPerStrip = 16;
        p.tileWidth = p.tileLength = row.tile;
        p.samples = Smooth(p.width, p.height, row.spp);
        vcl::TBitmap bitmap;
        const vcl::TPictureReport report = Decode(WriteTiff(p), bitmap);
        ASSERT_EQ(bitmap.PixelFormat(), vcl::pf24bit);
        EXPECT_EQ(report.Facts.ColorType, row.colorType);
        EXPECT_EQ(report.Facts.BitsPerSample, 8);
        // Keeps the largest difference of any channel over the whole picture, so a failure gives
        // one number to set against the tolerance.
        int worst = 0;
        for (int y = 0; y < bitmap.Height(); ++y) {
            for (int x = 0; x < bitmap.Width(); ++x) {
                const std::uint16_t* s = &p.samples[Index(x, y, p.width, row.spp)];
                const Rgb c = ColourAt(bitmap, x, y);
                const Rgb want = row.spp == 1 ? Rgb{s[0], s[0], s[0]} : Rgb{s[0], s[1], s[2]};
                worst = std::max({worst, std::abs(c.r - want.r), std::abs(c.g - want.g),
                                  std::abs(c.b - want.b)});
            }
        }
        // JPEG is lossy even at quality 95, so this leaves room for rounding and shared chroma
        // while swapped channels or misplaced tiles would go far beyond it.
        EXPECT_LE(worst, 12);
    }
}

TEST(TiffRead, UncompressedYCbCrGoesThroughLibtiffsConversion) {
    // Neutral chroma gives the luma itself as grey, exactly; full red chroma gives red.
    TiffPage p = Page(4, 1, PHOTOMETRIC_YCBCR, 8, 3);
    // Without subsampling each pixel has its own luma and two chroma samples, so the samples below
    // read as plain triples.
    p.ycbcrHorizontal = p.ycbcrVertical = 1;
    p.samples = {0, 128, 128, 77, 128, 128, 255, 128, 128, 76, 85, 255};
    vcl::TBitmap bitmap;
    const vcl::TPictureReport report = Decode(WriteTiff(p), bitmap);
    EXPECT_EQ(report.Facts.ColorType, vcl::TColorType::Rgb);
    EXPECT_EQ(ColourAt(bitmap, 0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(ColourAt(bitmap, 1, 0), (Rgb{77, 77, 77}));
    EXPECT_EQ(ColourAt(bitmap, 2, 0), (Rgb{255, 255, 255}));
    // Luma 76 with chroma 85 and 255 gives red 76 + 1.402 * 127 = 254, and green and blue near 0.
    // The bounds allow for rounding in the conversion.
    const Rgb red = ColourAt(bitmap, 3, 0);
    EXPECT_GE(red.r, 250);
    EXPECT_LE(red.g, 3);
    EXPECT_LE(red.b, 3);
}

TEST(TiffRead, ManyPagesGiveTheFirstAndTheirCount) {
    // libtiff's open modes: little-endian, big-endian and BigTIFF.
    for (const char* mode : {"wl", "wb", "w8"}) {
        SCOPED_TRACE(mode);
        std::vector<TiffPage> pages;
        for (std::uint32_t i = 0; i < 3; ++i) {
            // The pages are 5, 6 and 7 pixels wide, so the bitmap's width alone shows which of
            // them was decoded.
            TiffPage p = Page(5 + i, 3, PHOTOMETRIC_RGB, 8, 3);
            p.samples = Samples(std::size_t{p.width} * 3 * 3, 8, i);
            pages.push_back(p);
        }
        vcl::TBitmap bitmap;
        const vcl::TPictureReport report = Decode(WriteTiff(pages, mode), bitmap);
        EXPECT_EQ(report.Facts.Frames, 3);
        ASSERT_EQ(bitmap.Width(), 5);
        for (int x = 0; x < 5; ++x) {
            const std::uint16_t* s = &pages[0].samples[std::size_t(x) * 3];
            EXPECT_EQ(ColourAt(bitmap, x, 0), (Rgb{s[0], s[1], s[2]}));
        }
    }
}

TEST(TiffRead, TheEmbeddedColourProfileIsReported) {
    TiffPage p = Page(2, 2, PHOTOMETRIC_RGB, 8, 3);
    p.samples = Samples(12, 8, 1);
    p.icc = {'n', 'o', 't', ' ', 'r', 'e', 'a', 'l', 'l', 'y', 0, 1, 2, 3};
    vcl::TBitmap bitmap;
    // The bytes are no valid profile and contain a zero, so they only compare equal if they are
    // passed on unparsed and at full length.
    EXPECT_EQ(Decode(WriteTiff(p), bitmap).Facts.IccProfile, p.icc);
    p.icc.clear();
    EXPECT_TRUE(Decode(WriteTiff(p), bitmap).Facts.IccProfile.empty());
}

// A hand-made classic little-endian TIFF: one directory at offset 8, then `data`.
struct Entry {
    std::uint16_t tag;
    std::uint16_t type;  // 3 SHORT, 4 LONG
    std::uint32_t count;
    std::uint32_t value;
};
// Values from kData on stand for offsets into the data after the directory.
constexpr std::uint32_t kData = 0x80000000;

// Entries are written in the order given and not sorted; TIFF wants tags ascending, so callers
// list them that way. `next` is the offset of the following directory: 0 ends the chain, and 8
// points back at this one.
Bytes HandMade(std::vector<Entry> entries, const Bytes& data, std::uint32_t next = 0) {
    Bytes out = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // Header, entry count, 12 bytes for each entry and the next-directory offset. Nine entries put
    // the data at 8 + 2 + 108 + 4 = 122.
    const auto dataAt = static_cast<std::uint32_t>(8 + 2 + 12 * entries.size() + 4);
    put(static_cast<std::uint32_t>(entries.size()), 2);
    for (const Entry& e : entries) {
        put(e.tag, 2);
        put(e.type, 2);
        put(e.count, 4);
        // A SHORT can be written as 4 bytes too: in little-endian order its value comes first and
        // zeros fill the field. A value of kData + 8 with nine entries becomes the file offset
        // 130.
        put(e.value >= kData ? dataAt + (e.value - kData) : e.value, 4);
    }
    put(next, 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// One strip at the start of the data holds all rows. Its byte count is the caller's claim and is
// not checked against the data. StripByteCounts has to stay last, because tests remove it with
// pop_back.
std::vector<Entry> GreyEntries(std::uint32_t width, std::uint32_t height, std::uint16_t compression,
                               std::uint32_t stripBytes) {
    return {{256, 4, 1, width},       {257, 4, 1, height}, {258, 3, 1, 8},
            {259, 3, 1, compression}, {262, 3, 1, 1},      {273, 4, 1, kData},
            {277, 3, 1, 1},           {278, 4, 1, height}, {279, 4, 1, stripBytes}};
}

// 4x4 grey pixels in two LZW strips of 2 rows; the second at `offset` (into the data), of `bytes`.
Bytes TwoStrips(std::uint32_t first, std::uint32_t offset, std::uint32_t bytes) {
    // The data: strip offsets (8 bytes), byte counts (8 bytes), then the strips' bytes.
    Bytes data;
    auto put = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // Has to agree with the place HandMade works out, so the 9 must follow the number of entries
    // listed below. HandMade translates only values in entries; offsets stored inside the data
    // have to be absolute already.
    const std::uint32_t dataAt = 8 + 2 + 12 * 9 + 4;
    put(dataAt + first);
    put(dataAt + offset);
    put(1);
    put(bytes);
    // The two tables take 16 bytes, so `first` has to be at least that. With 16 the data is 18
    // bytes long: strip 1 is the byte at 16, a second strip may start at 17, and an offset of 1000
    // lies far past the end.
    data.resize(first + 2, 0x80);
    return HandMade({{256, 4, 1, 4},
                     {257, 4, 1, 4},
                     {258, 3, 1, 8},
                     {259, 3, 1, 5},
                     {262, 3, 1, 1},
                     {273, 4, 2, kData},
                     {277, 3, 1, 1},
                     {278, 4, 1, 2},
                     {279, 4, 2, kData + 8}},
                    data);
}

struct UnbackedRow {
    const char* name;
    Bytes file;
    const char* reason;
    // Rows that leave this out expect Damaged: contents that contradict themselves, as opposed to
    // a file that is short, too large or of an unsupported kind.
    vcl::TFailureKind kind = vcl::TFailureKind::Damaged;
};

void PrintTo(const UnbackedRow& row, std::ostream* out) {
    *out << row.name;
}

class UnbackedTiffHeader : public ::testing::TestWithParam<UnbackedRow> {};

TEST_P(UnbackedTiffHeader, IsRefusedBeforeDecoding) {
    // Stays empty if nothing is refused, and an empty optional equals no kind, so a file that is
    // read fails both checks.
    std::optional<vcl::TFailureKind> kind;
    const std::string reason = RefusalOf(GetParam().file, {}, &kind);
    EXPECT_NE(reason.find(GetParam().reason), std::string::npos) << reason;
    EXPECT_EQ(kind, GetParam().kind) << reason;
}

// Headers that the file cannot back.
std::vector<UnbackedRow> UnbackedRows() {
    // Sixteen bytes back a 4x4 grey picture in full, so the looping directory is the only thing
    // wrong in its row. For 16000x16000 uncompressed pixels they stand against 256,000,000 bytes
    // needed. The row of 100000x100000 pixels is short of data as well, and expects the limit to
    // be reported first.
    const Bytes pixels(16, 0x55);
    return {
        {"100000x100000 pixels", HandMade(GreyEntries(100000, 100000, 1, 16), pixels),
         "more than the limit", vcl::TFailureKind::OverLimit},
        {"16000x16000 uncompressed pixels in 16 bytes",
         HandMade(GreyEntries(16000, 16000, 1, 16), pixels), "too few for that picture",
         vcl::TFailureKind::Truncated},
        {"16000x16000 pixels in 16000 LZW strips of one shared byte",
         HandMade({{256, 4, 1, 16000},
                   {257, 4, 1, 16000},
                   {258, 3, 1, 8},
                   {259, 3, 1, 5},
                   {262, 3, 1, 1},
                   {273, 4, 1, kData},
                   {277, 3, 1, 1},
                   {278, 4, 1, 1},
                   {279, 4, 1, 1}},
                  pixels),
         "too few for that picture", vcl::TFailureKind::Truncated},
        {"a strip past the end", TwoStrips(16, 1000, 8), "ends before its strip 2 of 2",
         vcl::TFailureKind::Truncated},
        {"a strip of no bytes", TwoStrips(16, 17, 0), "strip 2 of 2 holds no data"},
        {"a tile of 65536x65536 for one pixel",
         HandMade({{256, 4, 1, 1},
                   {257, 4, 1, 1},
                   {258, 3, 1, 8},
                   {259, 3, 1, 5},
                   {262, 3, 1, 1},
                   {277, 3, 1, 1},
                   {322, 4, 1, 65536},
                   {323, 4, 1, 65536},
                   {324, 4, 1, kData},
                   {325, 4, 1, 16}},
                  pixels),
         "tiles of 65536x65536", vcl::TFailureKind::OverLimit},
        {"a directory that leads back to itself", HandMade(GreyEntries(4, 4, 1, 16), pixels, 8),
         "form a loop"},
        {"floating-point samples",
         HandMade({{256, 4, 1, 2},
                   {257, 4, 1, 2},
                   {258, 3, 1, 32},
                   {259, 3, 1, 1},
                   {262, 3, 1, 1},
                   {273, 4, 1, kData},
                   {277, 3, 1, 1},
                   {279, 4, 1, 16},
                   {339, 3, 1, 3}},
                  pixels),
         "floating-point", vcl::TFailureKind::Unsupported},
        {"L*a*b* colours",
         HandMade({{256, 4, 1, 1},
                   {257, 4, 1, 1},
                   {258, 3, 1, 8},
                   {259, 3, 1, 1},
                   {262, 3, 1, 8},
                   {273, 4, 1, kData},
                   {277, 3, 1, 1},
                   {279, 4, 1, 1}},
                  pixels),
         "L*a*b*", vcl::TFailureKind::Unsupported},
        // Read through libtiff's own YCbCr conversion, which checks no depth of its own first.
        {"YCbCr samples of 40 bits",
         HandMade({{256, 4, 1, 1},
                   {257, 4, 1, 1},
                   {258, 3, 1, 40},
                   {259, 3, 1, 1},
                   {262, 3, 1, 6},
                   {273, 4, 1, kData},
                   {277, 3, 1, 3},
                   {279, 4, 1, 16}},
                  pixels),
         "bits; this reader takes 1 to 16", vcl::TFailureKind::Unsupported},
        {"a directory past the end", Bytes{'I', 'I', 42, 0, 200, 0, 0, 0}, "cannot be read",
         vcl::TFailureKind::Truncated},
        {"no directory", Bytes{'I', 'I', 42, 0, 0, 0, 0, 0}, "holds no image directory"},
    };
}

INSTANTIATE_TEST_SUITE_P(TiffRead, UnbackedTiffHeader, ::testing::ValuesIn(UnbackedRows()),
                         fixtures::CaseNameOfRow());

TEST(TiffRead, AFaultLibtiffRepairsGivesThePictureAndAWarning) {
    // No StripByteCounts: libtiff works them out from the picture's size. A private tag is no
    // fault and gives no warning.
    std::vector<Entry> entries = GreyEntries(4, 4, 1, 16);
    // Removes StripByteCounts, the last entry.
    entries.pop_back();
    Bytes pixels(16);
    // Values run from 0 to 240 in steps of 16, so the last pixel is right only if the length
    // worked out covers the whole strip.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 16);
    vcl::TBitmap bitmap;
    const vcl::TPictureReport report = Decode(HandMade(entries, pixels), bitmap);
    ASSERT_EQ(report.Warnings.size(), 1u);
    EXPECT_NE(report.Warnings[0].find("StripByteCounts"), std::string::npos) << report.Warnings[0];
    EXPECT_EQ(ColourAt(bitmap, 3, 3), (Rgb{240, 240, 240}));

    entries = GreyEntries(4, 4, 1, 16);
    // Appending keeps the tags in ascending order; out of order, they could draw a warning of
    // their own.
    entries.push_back({65000, 3, 1, 7});
    EXPECT_TRUE(Decode(HandMade(entries, pixels), bitmap).Warnings.empty());
}

TEST(TiffRead, LibtiffPrintsNothing) {
    TiffPage p = Page(13, 7, PHOTOMETRIC_RGB, 8, 3);
    p.compression = COMPRESSION_LZW;
    p.samples = Samples(13 * 7 * 3, 8, 3);
    Bytes damaged = WriteTiff(p);
    // Starts after the 8-byte header, so the file is still recognised as TIFF and reaches libtiff.
    // The exclusive or changes each byte it touches.
    for (std::size_t i = 8; i < 40 && i < damaged.size(); ++i) damaged[i] ^= 0x5A;
    std::vector<Entry> noCounts = GreyEntries(4, 4, 1, 16);
    noCounts.pop_back();
    ::testing::internal::CaptureStderr();
    vcl::TBitmap bitmap;
    // The returned reasons are ignored, since only the output counts. The three files are one with
    // altered bytes, one whose directory is out of reach and one that draws a warning.
    RefusalOf(damaged);
    RefusalOf(Bytes{'I', 'I', 42, 0, 200, 0, 0, 0});
    RefusalOf(HandMade(noCounts, Bytes(16)));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// A stream that can go back but not tell its size, as one fed from a pipe through a buffer.
class SizelessStream final : public vcl::TBytesStream {
  public:
    using vcl::TBytesStream::TBytesStream;
    // Seeking from the start or the current position still works, so the format can be detected
    // and the stream wound back; only the ways to learn the size are closed.
    std::int64_t Seek(std::int64_t offset, vcl::TSeekOrigin origin) override {
        if (origin == vcl::TSeekOrigin::End) throw vcl::EStreamError("cannot seek to the end");
        return vcl::TBytesStream::Seek(offset, origin);
    }
    std::int64_t Size() override { throw vcl::EStreamError("no size"); }
};

TEST(TiffRead, AStreamThatCannotTellItsSizeIsReadToMemoryFirst) {
    TiffPage p = Page(5, 3, PHOTOMETRIC_RGB, 8, 3);
    p.compression = COMPRESSION_LZW;
    p.samples = Samples(5 * 3 * 3, 8, 2);
    const Bytes file = WriteTiff(p);
    // Exactly the picture's 15 pixels, so the same limit has to accept the plain file and turn
    // down the padded one.
    const vcl::TImageLimits justEnough{5 * 3};
    SizelessStream stream(file);
    vcl::TBitmap bitmap;
    vcl::ReadPicture(stream, bitmap, justEnough);
    // The last pixel, whose samples start at (2 * 5 + 4) * 3 = 42.
    EXPECT_EQ(ColourAt(bitmap, 4, 2), (Rgb{p.samples[42], p.samples[43], p.samples[44]}));
    // Bounded all the same: what the limit allows a picture of 15 pixels is far less than 64 MiB.
    Bytes padded = file;
    // The picture at the front is still whole and within the pixel limit; only the 64 MiB of the
    // stream can be the reason for refusing it.
    padded.resize(std::size_t{1} << 26, 0);
    SizelessStream big(padded);
    try {
        vcl::ReadPicture(big, bitmap, justEnough);
        // Reached only if the read succeeds. An exception of another type is not caught here and
        // fails the test as well.
        ADD_FAILURE() << "read";
    } catch (const vcl::EInvalidGraphic& e) {
        EXPECT_NE(std::string(e.what()).find("bytes this reader takes"), std::string::npos)
            << e.what();
    }
}

}  // namespace

namespace codectest {

// Every layout (strips, tiles, planar, each compression), a palette and a JPEG-compressed page,
// little- and big-endian, cut at every length.
std::vector<ReaderCase> TiffReaderCases() {
    std::vector<std::pair<std::string, TiffPage>> pages;
    for (const Layout& layout : kLayouts) {
        // Small on purpose: the rows set no list of cuts, so the harness decodes the file again
        // for each length it can be cut to.
        TiffPage p = WithLayout(Page(13, 7, PHOTOMETRIC_RGB, 8, 4), layout);
        p.extraSamples = {EXTRASAMPLE_UNASSALPHA};
        p.samples = Samples(13 * 7 * 4, 8, 3);
        pages.emplace_back(std::string("RGBA, ") + layout.name, p);
    }
    TiffPage palette = Page(13, 7, PHOTOMETRIC_PALETTE, 4, 1);
    // A 4-bit map needs all 16 entries. They may be the same grey, because the harness checks
    // refusals and sizes and not colours.
    palette.red = palette.green = palette.blue = std::vector<std::uint16_t>(16, 0x8080);
    palette.samples = Samples(13 * 7, 4, 9);
    pages.emplace_back("4-bit palette", palette);
    TiffPage jpeg = Page(13, 7, PHOTOMETRIC_YCBCR, 8, 3);
    jpeg.compression = COMPRESSION_JPEG;
    jpeg.jpegFromRgb = true;
    // More than the 7 rows of the picture, which gives a single strip.
    jpeg.rowsPerStrip = 16;
    jpeg.samples = Smooth(13, 7, 3);
    pages.emplace_back("YCbCr JPEG", jpeg);
    std::vector<ReaderCase> rows;
    for (const auto& [name, page] : pages) {
        // BigTIFF has a longer header and 64-bit offsets, so the same cut lengths fall in other
        // fields than in the classic file.
        for (const char* mode : {"wl", "w8"}) {
            ReaderCase row;
            row.name = "TIFF " + name + (mode[1] == 'l' ? ", little-endian" : ", BigTIFF");
            // The page is copied into the function, which runs long after the local list is gone.
            // The mode may stay a pointer, since it points to a string literal.
            row.make = [page = page, mode] { return WriteTiff(page, mode); };
            // Width and height have to match the pages above: the harness derives its limits from
            // them, 91 pixels to accept and 90 to refuse.
            row.width = 13;
            row.height = 7;
            row.decoder = vcl::DecodeTiff;
            rows.push_back(row);
        }
    }
    return rows;
}

}  // namespace codectest
