// Reading PNM and PAM files: every kind in plain and raw form over the range of maxvals against
// a model of the samples, the header's comments and white space, the file's facts, and the
// refusal of cut-off files, broken headers and headers the file cannot back.
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "case_name.h"
#include "codecs/decoders.h"
#include "pnm_fixtures.h"
#include "reader_harness.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace {

using pnmtest::Bytes;
using pnmtest::Pam;
using pnmtest::Pnm;

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Refusals pass through as exceptions. The default limits give the first picture of the file;
// limits.Frame picks another.
vcl::TPictureReport Decode(const Bytes& file, vcl::TBitmap& bitmap,
                           const vcl::TImageLimits& limits = {}) {
    vcl::TBytesStream stream(file);
    return vcl::ReadPicture(stream, bitmap, limits);
}

// Refusals go through the checking sink, both ways of delivering rows.
using codectest::RefusalOf;

// A repeatable sequence: the same seed gives the same samples, each from 0 to maxval. maxval must
// not exceed 65535, or the cast would cut the value. The first two samples are then pinned to 0
// and maxval, so both ends of the range occur wherever there are two samples.
std::vector<std::uint16_t> Samples(std::size_t count, std::uint32_t maxval, std::uint32_t seed) {
    std::vector<std::uint16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out[i] = static_cast<std::uint16_t>((seed >> 8) % (maxval + 1));
    }
    if (count > 0) out[0] = 0;
    if (count > 1) out[1] = static_cast<std::uint16_t>(maxval);
    return out;
}

// Where sample 0 of pixel (x, y) is, in rows of `width` pixels of `channels` samples.
std::size_t Index(int x, int y, int width, int channels) {
    // With x = 0 and y = height this is the sample count of the whole picture, which is how the
    // variant test sizes its data: 13x3 at depth 4 gives 156.
    return static_cast<std::size_t>((y * width + x) * channels);
}

// The nearest 8-bit level, halves up.
int Level(unsigned v, std::uint32_t maxval) {
    // Half steps go up: 1 of a maxval of 2 is 127.5, and with the added 0.5 the floor gives 128.
    // maxval must not be 0.
    return static_cast<int>(std::floor(v * 255.0 / maxval + 0.5));
}

// The fields are int so that Level's results go into the braces without a narrowing conversion,
// which the language would reject for bytes.
struct Rgb {
    int r;
    int g;
    int b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// Brings the reader's output formats to one form for comparing. A 1-bit pixel is looked up in the
// palette, so the tests do not depend on which index is black. Anything but pf1bit and pf32bit is
// taken as three bytes a pixel, so it must be pf24bit.
Rgb ColourAt(const vcl::TBitmap& b, int x, int y) {
    if (b.PixelFormat() == vcl::pf1bit) {
        const int index = (b.ScanLine(y)[x / 8] >> (7 - x % 8)) & 1;
        const vcl::TPaletteEntry e = b.PaletteEntries()[static_cast<std::size_t>(index)];
        return {e.peRed, e.peGreen, e.peBlue};
    }
    const int bytes = b.PixelFormat() == vcl::pf32bit ? 4 : 3;
    const std::uint8_t* p = b.ScanLine(y) + x * bytes;
    // The bytes lie in the order blue, green, red. A fourth, if there is one, is left out here and
    // compared by the caller.
    return {p[2], p[1], p[0]};
}

// Tells Expected how to read a pixel's samples. Bitmap and BlackAndWhite both hold 0 and 1 but
// with opposite meanings, so they are separate kinds.
enum class Kind { Bitmap, BlackAndWhite, Grey, Rgb, Cmyk };

struct Variant {
    const char* name;
    int magic;              // 1 to 7
    std::string tupleType;  // P7 only
    // Samples a pixel, alpha included; alpha is the last one, at depth - 1.
    int depth;
    Kind kind;
    bool alpha;
    vcl::TColorType colorType;
};

// s points to the pixel's first sample and must have as many behind it as the kind reads, four for
// Cmyk. An alpha sample is ignored, so the expected colours are not multiplied by it.
Rgb Expected(const Variant& v, const std::uint16_t* s, std::uint32_t maxval) {
    switch (v.kind) {
        case Kind::Bitmap:  // 1 is black
            return s[0] ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
        case Kind::BlackAndWhite:  // 1 is white
            return s[0] ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
        case Kind::Grey:
            return {Level(s[0], maxval), Level(s[0], maxval), Level(s[0], maxval)};
        case Kind::Cmyk: {
            // Samples are amounts of ink, so each is turned round and scaled by what the black
            // leaves. With maxval 100, an ink of 50 and a black of 20 give 255 * 50 * 80 / 10000 =
            // 102. The double top keeps the products from overflowing int at maxval 65535.
            auto ink = [&](int c) {
                const double top = maxval;
                return static_cast<int>(
                    std::floor(255.0 * (top - s[c]) * (top - s[3]) / (top * top) + 0.5));
            };
            return {ink(0), ink(1), ink(2)};
        }
        case Kind::Rgb:
            break;
    }
    return {Level(s[0], maxval), Level(s[1], maxval), Level(s[2], maxval)};
}

void PrintTo(const Variant& row, std::ostream* out) {
    *out << row.name;
}

// Plain and raw forms of one kind share their expectations, so P2 and P5 differ only in name and
// magic. The PAM rows without a tuple type take their meaning from the depth: 3 is RGB, 2 is grey
// with alpha. CMYK with alpha still reports the colour type Cmyk, and the alpha fact tells the two
// apart.
const Variant kVariants[] = {
    {"P1", 1, "", 1, Kind::Bitmap, false, vcl::TColorType::Grey},
    {"P4", 4, "", 1, Kind::Bitmap, false, vcl::TColorType::Grey},
    {"P2", 2, "", 1, Kind::Grey, false, vcl::TColorType::Grey},
    {"P5", 5, "", 1, Kind::Grey, false, vcl::TColorType::Grey},
    {"P3", 3, "", 3, Kind::Rgb, false, vcl::TColorType::Rgb},
    {"P6", 6, "", 3, Kind::Rgb, false, vcl::TColorType::Rgb},
    {"PAM BLACKANDWHITE", 7, "BLACKANDWHITE", 1, Kind::BlackAndWhite, false, vcl::TColorType::Grey},
    {"PAM BLACKANDWHITE_ALPHA", 7, "BLACKANDWHITE_ALPHA", 2, Kind::BlackAndWhite, true,
     vcl::TColorType::GreyAlpha},
    {"PAM GRAYSCALE", 7, "GRAYSCALE", 1, Kind::Grey, false, vcl::TColorType::Grey},
    {"PAM GRAYSCALE_ALPHA", 7, "GRAYSCALE_ALPHA", 2, Kind::Grey, true, vcl::TColorType::GreyAlpha},
    {"PAM RGB", 7, "RGB", 3, Kind::Rgb, false, vcl::TColorType::Rgb},
    {"PAM RGB_ALPHA", 7, "RGB_ALPHA", 4, Kind::Rgb, true, vcl::TColorType::RgbAlpha},
    {"PAM CMYK", 7, "CMYK", 4, Kind::Cmyk, false, vcl::TColorType::Cmyk},
    {"PAM CMYK_ALPHA", 7, "CMYK_ALPHA", 5, Kind::Cmyk, true, vcl::TColorType::Cmyk},
    {"PAM of depth 3 without a tuple type", 7, "", 3, Kind::Rgb, false, vcl::TColorType::Rgb},
    {"PAM of depth 2 without a tuple type", 7, "", 2, Kind::Grey, true, vcl::TColorType::GreyAlpha},
};

class PnmKind : public ::testing::TestWithParam<Variant> {};

// Each variant is built from known samples, read back, and compared pixel by pixel with Expected,
// which works from the same samples and not from the file.
TEST_P(PnmKind, InPlainAndRawFormOverItsMaxvals) {
    // Even and odd maxvals, one and two bytes a sample, both ends of the range.
    const std::uint32_t maxvals[] = {1, 2, 15, 100, 255, 256, 1000, 65535};
    struct Size {
        int width;
        int height;
    };
    constexpr Size kSizes[] = {{1, 1}, {13, 3}, {9, 2}};
    const Variant& v = GetParam();
    const bool bilevel = v.kind == Kind::Bitmap || v.kind == Kind::BlackAndWhite;
    for (const std::uint32_t maxval : maxvals) {
        // These kinds hold just 0 and 1, and the refusal rows below expect BLACKANDWHITE of maxval
        // 255 to be turned away.
        if (bilevel && maxval != 1) continue;
        for (const Size size : kSizes) {
            SCOPED_TRACE(::testing::Message() << v.name << ", maxval " << maxval << ", "
                                              << size.width << "x" << size.height);
            // The maxval doubles as the seed, so each has its own pattern. A single pixel of depth
            // 1 gets only the sample 0, as there is no second place for the maxval.
            const std::vector<std::uint16_t> s =
                Samples(Index(0, size.height, size.width, v.depth), maxval, maxval);
            const Bytes file = v.magic == 7
                                   ? Pam(size.width, size.height, v.depth, maxval, v.tupleType, s)
                                   : Pnm(v.magic, size.width, size.height, maxval, s);
            vcl::TBitmap bitmap;
            const vcl::TPictureReport report = Decode(file, bitmap);
            // Two colours fit a 1-bit palette picture, but alpha has no place there, so a bilevel
            // picture with alpha comes as pf32bit.
            const vcl::TPixelFormat format = bilevel && !v.alpha ? vcl::pf1bit
                                             : v.alpha           ? vcl::pf32bit
                                                                 : vcl::pf24bit;
            ASSERT_EQ(bitmap.PixelFormat(), format);
            ASSERT_EQ(bitmap.Width(), size.width);
            ASSERT_EQ(bitmap.Height(), size.height);
            EXPECT_EQ(report.Facts.Format, vcl::TPictureFormat::Pnm);
            EXPECT_EQ(report.Facts.ColorType, v.colorType);
            EXPECT_EQ(report.Facts.Alpha, v.alpha);
            // The bits needed to hold the maxval, not the space in the file: 100 gives 7, 255
            // gives 8, and 256 gives 9 although its raw form spends 16.
            EXPECT_EQ(report.Facts.BitsPerSample, static_cast<int>(std::bit_width(maxval)));
            if (format == vcl::pf1bit) {
                EXPECT_EQ(bitmap.ColorsUsed(), 2u);
            }
            for (int y = 0; y < size.height; ++y) {
                for (int x = 0; x < size.width; ++x) {
                    const std::uint16_t* p = &s[Index(x, y, size.width, v.depth)];
                    ASSERT_EQ(ColourAt(bitmap, x, y), Expected(v, p, maxval))
                        << "pixel " << x << "," << y;
                    if (v.alpha) {
                        // Alpha goes through the same rounding as the colours and lies in the
                        // fourth byte of the pixel.
                        ASSERT_EQ(bitmap.ScanLine(y)[x * 4 + 3], Level(p[v.depth - 1], maxval))
                            << "alpha of " << x << "," << y;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PnmRead, PnmKind, ::testing::ValuesIn(kVariants),
                         fixtures::CaseNameOfRow());

// Raw samples of maxval 255 are moved into the bitmap directly; the plain form of the same
// samples goes the general way, sample by sample. Both must give the same bitmap, over more rows
// than a band and widths whose rows end anywhere in a word.
TEST(PnmRead, RawEightBitRastersEqualTheirPlainForm) {
    for (const int kind : {2, 3}) {
        const int depth = kind == 3 ? 3 : 1;
        for (const int width : {1, 5, 300}) {
            SCOPED_TRACE(::testing::Message() << "P" << kind + 3 << ", width " << width);
            constexpr int kHeight = 70;
            const std::vector<std::uint16_t> s =
                Samples(static_cast<std::size_t>(width) * kHeight * static_cast<std::size_t>(depth),
                        255, static_cast<std::uint32_t>(width));
            vcl::TBitmap raw;
            vcl::TBitmap plain;
            Decode(Pnm(kind + 3, width, kHeight, 255, s), raw);
            Decode(Pnm(kind, width, kHeight, 255, s), plain);
            ASSERT_EQ(raw.PixelFormat(), plain.PixelFormat());
            ASSERT_EQ(raw.Height(), kHeight);
            // Grey and RGB alike come as three bytes a pixel, so rows of 3, 15 and 900 bytes are
            // compared. Bytes beyond them are padding and stay out of the comparison.
            const auto rowBytes = static_cast<std::size_t>(width) * 3;
            for (int y = 0; y < kHeight; ++y) {
                ASSERT_EQ(std::memcmp(raw.ScanLine(y), plain.ScanLine(y), rowBytes), 0)
                    << "row " << y;
            }
        }
    }
}

TEST(PnmRead, SixteenBitLevelsRoundAsInEveryOtherReader) {
    // (v * 255 + 32767) / 65535: the boundaries 128.5 and 65406.5 lie between the rows.
    const struct {
        std::uint16_t sample;
        int level;
    } rows[] = {{0x0000, 0},   {0x0080, 0},   {0x0081, 1},   {0x7FFF, 127},
                {0x8000, 128}, {0xFF7E, 254}, {0xFF7F, 255}, {0xFFFF, 255}};
    // For 0x0080 the formula gives 65407 / 65535 = 0, for 0x0081 it gives 65662 / 65535 = 1. The
    // samples go into one picture of a single row, one pixel for each table row.
    std::vector<std::uint16_t> samples;
    for (const auto& row : rows) samples.push_back(row.sample);
    vcl::TBitmap bitmap;
    Decode(Pnm(5, static_cast<int>(samples.size()), 1, 65535, samples), bitmap);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(ColourAt(bitmap, static_cast<int>(i), 0).r, rows[i].level) << rows[i].sample;
    }
}

TEST(PnmRead, CommentsAndWhiteSpaceWhereverTheFormatsAllowThem) {
    // A comment runs to the end of its line and may touch the number before it, as in 7#x. In the
    // raw file with 255#c, the line feed that ends the comment also ends the header, so the next
    // byte, 0x10, is the first sample. In the P1 rows a 1 is black, hence level 0.
    const struct {
        const char* name;
        std::string file;
        std::vector<int> levels;  // the red level of each pixel of the one row
    } rows[] = {
        {"comments between the header's numbers",
         "P2\n# made by hand\n2 #w\n1\n#m\n255\n7 9\n",
         {7, 9}},
        {"a comment closes the maxval", "P5 2 1 255#c\n\x10\x20", {16, 32}},
        {"tabs, carriage returns, form feeds", "P2\t2\r1\f255 7\r\n9", {7, 9}},
        {"comments between plain samples", "P2 2 1 255\n7#x\n #y\n9\n", {7, 9}},
        {"plain bitmap digits without spaces", "P1 3 1\n101", {0, 255, 0}},
        {"plain bitmap digits spread out", "P1 3 1\n1 \n0#c\n 1", {0, 255, 0}},
        {"PAM with comments and blank lines",
         "P7\n#c\nWIDTH 2\n\nHEIGHT 1\nDEPTH 1\n  MAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n\x07\x09",
         {7, 9}},
        {"a second picture after the first", "P5 2 1 255\n\x07\x09P5 1 1 255\n\x01", {7, 9}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        vcl::TBitmap bitmap;
        ASSERT_NO_THROW(Decode(Text(row.file), bitmap));
        ASSERT_EQ(bitmap.Width(), static_cast<int>(row.levels.size()));
        for (std::size_t x = 0; x < row.levels.size(); ++x) {
            EXPECT_EQ(ColourAt(bitmap, static_cast<int>(x), 0).r, row.levels[x]) << x;
        }
    }
}

TEST(PnmRead, PlainFilesOfTheLeastBytesTheirPicturesTake) {
    // 100 samples: one digit each, and for numbers a space between two of them.
    std::string grey = "P2 10 10 9\n";
    // No space follows the last digit, so the samples take 100 digits and 99 spaces.
    for (int i = 0; i < 100; ++i) grey += i == 0 ? "5" : " 5";
    std::string bitmap = "P1 10 10\n" + std::string(100, '1');
    for (const std::string& file : {grey, bitmap}) {
        vcl::TBitmap decoded;
        EXPECT_NO_THROW(Decode(Text(file), decoded)) << file.substr(0, 2);
        // One byte less leaves 99 samples, which must be refused: the grey file then ends in a
        // space, the bitmap one digit short.
        EXPECT_NE(RefusalOf(Text(file.substr(0, file.size() - 1))), "") << file.substr(0, 2);
    }
}

struct RefusalRow {
    const char* name;
    std::string file;
    const char* reason;
    // Rows that name no kind expect Damaged; the other kinds are spelled out.
    vcl::TFailureKind kind = vcl::TFailureKind::Damaged;
};

void PrintTo(const RefusalRow& row, std::ostream* out) {
    *out << row.name;
}

class PnmRefusal : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(PnmRefusal, BrokenAndLyingHeadersAreRefused) {
    const RefusalRow& row = GetParam();
    // This stays empty if no kind is reported, and an empty optional equals no value, so the
    // comparison below then fails.
    std::optional<vcl::TFailureKind> kind;
    const std::string reason = RefusalOf(Text(row.file), {}, &kind);
    EXPECT_NE(reason.find(row.reason), std::string::npos) << reason;
    EXPECT_EQ(kind, row.kind) << reason;
}

// Several rows sit just past a bound: 0x65 is 101 against a maxval of 100, 0x03 0xE9 is 1001 with
// the high byte first, and 10x10 at maxval 256 needs 200 bytes but has 199. The 100000x100000 file
// has no raster either, yet expects OverLimit and not Truncated, so the pixel limit must be tested
// before the file's length.
const RefusalRow kRefusalRows[] = {
    {"maxval 0", "P5 1 1 0\n\x00", "maxval of 0"},
    {"maxval 65536", "P5 1 1 65536\n\x00\x00", "maxval of 65536"},
    {"a raw sample above the maxval", "P5 2 1 100\n\x64\x65", "sample of 101"},
    {"a wide sample above the maxval", "P5 1 1 1000\n\x03\xE9", "sample of 1001"},
    {"a plain sample above the maxval", "P2 2 1 100\n100 101\n", "sample of 101"},
    {"a PAM bit above 1",
     "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\nTUPLTYPE "
     "BLACKANDWHITE\nENDHDR\n\x02",
     "sample of 2"},
    {"a plain bitmap digit 2", "P1 2 1\n12", "where a sample should be"},
    {"a letter among plain samples", "P2 2 1 255\n1 x\n", "where a sample should be"},
    {"no width", "P6\n# nothing\n", "where its width should be"},
    {"a letter for the height", "P6 3 y 255\n", "where its height should be"},
    {"no white space after the maxval", "P5 1 1 255x", "instead of white space"},
    {"an empty picture", "P5 0 1 255\n", "an empty picture"},
    {"beyond the pixel limit", "P6 100000 100000 255\n", "more than the limit",
     vcl::TFailureKind::OverLimit},
    {"a raw picture the file cannot hold", "P6 4000 4000 255\n" + std::string(100, 'x'),
     "too few for that picture", vcl::TFailureKind::Truncated},
    {"two bytes a sample", "P5 10 10 256\n" + std::string(199, 'x'), "too few for that picture",
     vcl::TFailureKind::Truncated},
    {"a plain picture the file cannot hold", "P2 4000 4000 255\n1 2 3 4\n",
     "too few for that picture", vcl::TFailureKind::Truncated},
    {"a P7 without ENDHDR", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\n", "ENDHDR",
     vcl::TFailureKind::Truncated},
    {"a P7 line it does not know",
     "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nCOLOUR red\nENDHDR\n\x01", "COLOUR red"},
    {"a P7 without its depth", "P7\nWIDTH 1\nHEIGHT 1\nMAXVAL 255\nENDHDR\n\x01", "no DEPTH"},
    {"RGB of depth 4", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n",
     "has a DEPTH of 3, not 4"},
    {"BLACKANDWHITE of maxval 255",
     "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE BLACKANDWHITE\nENDHDR\n\x01",
     "MAXVAL of 1, not 255"},
    {"a tuple type it does not know",
     "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE YCBCR\nENDHDR\n\x01\x02\x03", "'YCBCR'",
     vcl::TFailureKind::Unsupported},
    {"a depth of 7 without a tuple type", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 7\nMAXVAL 255\nENDHDR\n",
     "DEPTH of 7"},
    {"an XV thumbnail", "P7 332\n#XVVERSION\n", "first line"},
};

INSTANTIATE_TEST_SUITE_P(PnmRead, PnmRefusal, ::testing::ValuesIn(kRefusalRows),
                         fixtures::CaseNameOfRow());

// Joins the parts with nothing between them, so white space between pictures must be given as a
// part of its own.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Netpbm's tools write several pictures into one file; frames counts them and the first is the
// picture. Raw rasters are skipped to find the next header; a plain one ends the count.
TEST(PnmRead, ConcatenatedPicturesAreCountedAndTheFirstIsRead) {
    const Bytes red = Pnm(6, 2, 1, 255, {255, 0, 0, 255, 0, 0});
    // A maxval of 65535 takes two bytes a sample, so 12 bytes must be skipped for these 6 samples.
    const Bytes grey = Pnm(5, 3, 2, 65535, {1, 2, 3, 4, 5, 6});
    const Bytes pam = Pam(1, 1, 4, 255, "RGB_ALPHA", {1, 2, 3, 4});
    // Raw bitmap rows start on a new byte, so nine pixels take 2 bytes a row and the raster 4, not
    // 3.
    const Bytes bits = Pnm(4, 9, 2, 1, std::vector<std::uint16_t>(18, 1));
    const Bytes plain = Pnm(3, 1, 1, 255, {9, 9, 9});
    const struct {
        const char* name;
        Bytes file;
        int frames;
    } rows[] = {
        {"one", red, 1},
        {"two raw", Cat({red, grey}), 2},
        {"four kinds with white space between",
         Cat({red, Text("\n"), grey, Text(" \t"), pam, bits}), 4},
        {"a plain one ends the count", Cat({red, plain, grey}), 2},
        {"a plain first is alone", Cat({plain, red}), 1},
        {"bytes after the picture are not one", Cat({red, Text("trailing bytes")}), 1},
        {"a broken second header is not one", Cat({red, Text("P5\n0 0\n255\n")}), 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        vcl::TBitmap bitmap;
        const vcl::TPictureReport report = Decode(row.file, bitmap);
        EXPECT_EQ(report.Facts.Frames, row.frames);
        // The std::string makes this a comparison of text; two char pointers would be compared by
        // address.
        const bool plainFirst = row.name == std::string("a plain first is alone");
        EXPECT_EQ(bitmap.Width(), plainFirst ? 1 : 2);
        // The parentheses keep the macro from splitting the braces of Rgb at their commas.
        EXPECT_EQ(ColourAt(bitmap, 0, 0), plainFirst ? (Rgb{9, 9, 9}) : (Rgb{255, 0, 0}));
    }
}

// Each picture of a file of several is a frame, of its own size and kind; a raw picture after
// the first that the file cuts short is not one (with a warning), and one after a plain picture
// is not reached.
TEST(PnmRead, EachConcatenatedPictureIsAFrame) {
    const Bytes red = Pnm(6, 2, 1, 255, {255, 0, 0, 255, 0, 0});
    const Bytes grey = Pnm(5, 3, 2, 65535, {0, 65535, 3, 4, 5, 6});
    const Bytes pam = Pam(1, 1, 4, 255, "RGB_ALPHA", {1, 2, 3, 4});
    const Bytes bits = Pnm(4, 9, 2, 1, std::vector<std::uint16_t>(18, 1));
    const Bytes plain = Pnm(3, 1, 1, 255, {9, 9, 9});
    // The raw pictures are 2, 3, 1 and 9 pixels wide, so the width shows which one was read; the
    // first colour tells the plain one from the PAM.
    struct Frame {
        int width;
        Rgb first;
    };
    const struct {
        const char* name;
        Bytes file;
        std::vector<Frame> frames;
        const char* warning;
    } rows[] = {
        {"four kinds with white space between",
         Cat({red, Text("\n"), grey, Text(" \t"), pam, bits}),
         {{2, {255, 0, 0}}, {3, {0, 0, 0}}, {1, {1, 2, 3}}, {9, {0, 0, 0}}},
         ""},
        {"a plain last", Cat({red, plain, grey}), {{2, {255, 0, 0}}, {1, {9, 9, 9}}}, ""},
        {"a second cut short",
         Cat({red, Bytes(grey.begin(), grey.end() - 1)}),
         {{2, {255, 0, 0}}},
         "the PNM file ends inside its picture 2; the 1 before it are counted"},
        {"a third cut short",
         Cat({red, pam, Bytes(grey.begin(), grey.begin() + 20)}),
         {{2, {255, 0, 0}}, {1, {1, 2, 3}}},
         "the PNM file ends inside its picture 3; the 2 before it are counted"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto count = static_cast<int>(row.frames.size());
        // The loop goes one step beyond the last frame. Frames are numbered from 0, so asking for
        // number count must be refused, even where the file holds a cut-off or unreached picture
        // there.
        for (int i = 0; i <= count; ++i) {
            SCOPED_TRACE(i);
            vcl::TImageLimits limits;
            limits.Frame = i;
            vcl::TBitmap bitmap;
            if (i == count) {
                vcl::TBytesStream stream(row.file);
                EXPECT_THROW(vcl::ReadPicture(stream, bitmap, limits), vcl::EInvalidGraphic);
                continue;
            }
            const vcl::TPictureReport report = Decode(row.file, bitmap, limits);
            EXPECT_EQ(report.Facts.Frames, count);
            EXPECT_EQ(report.Facts.Frame, i);
            EXPECT_EQ(bitmap.Width(), row.frames[static_cast<std::size_t>(i)].width);
            EXPECT_EQ(ColourAt(bitmap, 0, 0), row.frames[static_cast<std::size_t>(i)].first);
            if (*row.warning == '\0') {
                EXPECT_TRUE(report.Warnings.empty());
            } else {
                // This must stop the test on failure, as Warnings[0] below needs an element. The
                // warning is expected with each frame that is read, the first included.
                ASSERT_EQ(report.Warnings.size(), 1u);
                EXPECT_EQ(report.Warnings[0], row.warning);
            }
        }
    }
}

}  // namespace

namespace codectest {

// Every form, cut at every length: a plain file's last sample has no end mark, so cut inside it
// it reads as a smaller number; every cut before it is refused.
std::vector<ReaderCase> PnmReaderCases() {
    // Each set has its own seed. The wide samples of maxval 1000 make P6 take two bytes a sample,
    // so cuts also fall inside a sample.
    const std::vector<std::uint16_t> grey = Samples(5 * 3, 255, 1);
    const std::vector<std::uint16_t> wide = Samples(5 * 3 * 3, 1000, 2);
    const std::vector<std::uint16_t> bits = Samples(5 * 3, 1, 3);
    const std::vector<std::uint16_t> rgba = Samples(5 * 3 * 4, 255, 4);
    const struct {
        const char* name;
        Bytes file;
    } forms[] = {
        {"P1", Pnm(1, 5, 3, 1, bits)},
        {"P2", Pnm(2, 5, 3, 255, grey)},
        {"P3", Pnm(3, 5, 3, 1000, wide)},
        {"P4", Pnm(4, 5, 3, 1, bits)},
        {"P5", Pnm(5, 5, 3, 255, grey)},
        {"P6", Pnm(6, 5, 3, 1000, wide)},
        {"P7", Pam(5, 3, 4, 255, "RGB_ALPHA", rgba)},
    };
    std::vector<ReaderCase> rows;
    for (const auto& form : forms) {
        ReaderCase row;
        row.name = std::string("PNM ") + form.name;
        // The bytes are copied into the function object, since forms ends with this function while
        // the rows are returned.
        row.make = [file = form.file] { return file; };
        row.width = 5;
        row.height = 3;
        row.decoder = vcl::DecodePnm;
        // file[1] is the digit of the magic, so anything above 3 is raw and whole only at its full
        // length. For plain files the first loop passes over white space at the end and the second
        // over the last number: in a file ending in 12 345 and a line feed, end stops at the 3.
        row.wholeFrom = [](const std::vector<std::uint8_t>& file) {
            std::size_t end = file.size();
            if (file[1] > '3') return end;
            while (end > 0 && std::isspace(file[end - 1])) --end;
            while (end > 0 && !std::isspace(file[end - 1])) --end;
            // Plain bitmap digits may stand without spaces, so walking back to white space could
            // pass over more than one sample.
            return file[1] == '1' ? file.size() - 1 : end;  // P1: one digit, then the line end
        };
        rows.push_back(row);
    }
    return rows;
}

}  // namespace codectest
