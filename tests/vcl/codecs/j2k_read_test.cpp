// Reading JPEG 2000 files: JP2 files and raw codestreams of every component count, precision,
// signedness and subsampling openjpeg writes give their samples (exactly when lossless, rounded
// to the nearest 8-bit level when not 8 bits); what the readers' leniency table says of JPEG 2000
// files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "case_name.h"
#include "checking_sink.h"
#include "j2k_fixtures.h"
#include "leniency_rows.h"
#include "reader_harness.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace {

using codectest::LeniencyRow;
using codectest::Outcome;
using Bytes = std::vector<std::uint8_t>;
using codectest::EncodeJ2k;
using codectest::J2kFixture;

// Thirteen pixels of 3 bytes make 39, which is not a multiple of 4. The odd width also leaves the
// last half-width chroma column covering a single pixel column.
constexpr int kWidth = 13;  // rows that need padding
constexpr int kHeight = 6;

// The fields up to halfChroma shape the file that is encoded; colorType and alpha are what the
// reader must report for it, and bits serves both ends. Alpha can't be derived from components:
// CMYK has four of them and none is alpha.
struct KindRow {
    const char* name;
    int components;
    int bits;
    bool isSigned;
    bool jp2;
    OPJ_COLOR_SPACE colorSpace;
    bool halfChroma;  // components 2 and 3 at half width and height
    vcl::TColorType colorType;
    bool alpha;
};

// The first three rows are also used by index: row 0 by the lossy test, rows 0 and 1 by the
// leniency table and the reader cases, and row 2 as the base of the five-component file. Add new
// kinds after them.
const KindRow kKinds[] = {
    {"rgb JP2", 3, 8, false, true, OPJ_CLRSPC_SRGB, false, vcl::TColorType::Rgb, false},
    {"rgb codestream", 3, 8, false, false, OPJ_CLRSPC_SRGB, false, vcl::TColorType::Rgb, false},
    {"rgba JP2", 4, 8, false, true, OPJ_CLRSPC_SRGB, false, vcl::TColorType::RgbAlpha, true},
    {"grey JP2", 1, 8, false, true, OPJ_CLRSPC_GRAY, false, vcl::TColorType::Grey, false},
    {"grey alpha codestream", 2, 8, false, false, OPJ_CLRSPC_GRAY, false,
     vcl::TColorType::GreyAlpha, true},
    {"grey 12-bit", 1, 12, false, true, OPJ_CLRSPC_GRAY, false, vcl::TColorType::Grey, false},
    {"grey 4-bit", 1, 4, false, false, OPJ_CLRSPC_GRAY, false, vcl::TColorType::Grey, false},
    {"rgb 16-bit", 3, 16, false, true, OPJ_CLRSPC_SRGB, false, vcl::TColorType::Rgb, false},
    {"signed grey", 1, 8, true, false, OPJ_CLRSPC_GRAY, false, vcl::TColorType::Grey, false},
    {"sYCC 4:2:0", 3, 8, false, true, OPJ_CLRSPC_SYCC, true, vcl::TColorType::Rgb, false},
    {"CMYK", 4, 8, false, true, OPJ_CLRSPC_CMYK, false, vcl::TColorType::Cmyk, false},
};

// Samples over each component's whole range; the chroma of sYCC kept mild.
J2kFixture Fixture(const KindRow& row) {
    J2kFixture f;
    f.width = kWidth;
    f.height = kHeight;
    f.components = row.components;
    f.bits = row.bits;
    f.isSigned = row.isSigned;
    f.jp2 = row.jp2;
    f.colorSpace = row.colorSpace;
    const int top = (1 << row.bits) - 1;
    for (int c = 0; c < row.components; ++c) {
        const bool half = row.halfChroma && c > 0;
        f.dx.push_back(half ? 2 : 1);
        f.dy.push_back(half ? 2 : 1);
        // Rounded up so that the last odd column has a chroma sample: x = 12 reads chroma column
        // 6, so 7 columns are needed, not 6.
        const int w = half ? (kWidth + 1) / 2 : kWidth;
        const int h = half ? (kHeight + 1) / 2 : kHeight;
        std::vector<std::int32_t> samples;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Evaluated from left to right: the pattern is first reduced to 0..255, then
                // scaled to the component's range. At 4 bits 200 becomes 200 * 15 / 255 = 11; at 8
                // bits it stays 200. The largest product, 255 * 65535, still fits in an int.
                int v = (x * 19 + y * 41 + c * 77) % 256 * top / 255;
                // Replaces the pattern with 96..159, at most 32 from the neutral 128.
                if (half) v = 96 + (x * 13 + y * 7 + c * 5) % 64;
                // Signed samples are centred on zero: at 8 bits 0..255 becomes -128..127. Expected
                // adds the same half range back.
                samples.push_back(row.isSigned ? v - (top + 1) / 2 : v);
            }
        }
        f.samples.push_back(samples);
    }
    return f;
}

// Rounds to the nearest 8-bit level by adding half the divisor first: 2048 of 12 bits gives
// (522240 + 2047) / 4095 = 128, where plain division would give 127. Samples of 8 bits come back
// unchanged.
int Level(int v, int bits) {
    const int top = (1 << bits) - 1;
    return (v * 255 + top / 2) / top;
}

// The picture's pixel (x, y) as R, G, B, A, from the fixture's samples as the form defines them.
std::vector<int> Expected(const J2kFixture& f, const KindRow& row, int x, int y) {
    std::vector<int> v;
    for (int c = 0; c < f.components; ++c) {
        // Integer division repeats one chroma sample over its 2x2 pixels without interpolation, so
        // pixels 10 and 11 both read column 5.
        const int cx = x / f.dx[static_cast<std::size_t>(c)];
        const int cy = y / f.dy[static_cast<std::size_t>(c)];
        // The component's own row length, rounded up as in Fixture: (13 + 2 - 1) / 2 = 7. Any
        // other value would shift every row after the first.
        const int w =
            (f.width + f.dx[static_cast<std::size_t>(c)] - 1) / f.dx[static_cast<std::size_t>(c)];
        int s = f.samples[static_cast<std::size_t>(c)][static_cast<std::size_t>(cy * w + cx)];
        if (f.isSigned) s += 1 << (f.bits - 1);
        v.push_back(s);
    }
    // The offset of 128 and the missing call to Level hold because the sYCC row has 8 bits. The
    // casts cut toward zero, so a cr of 31 adds 43 (from 43.46) and one of -32 takes away 44 (from
    // 44.86). The caller compares exactly, so rounding instead would change the expected pixels.
    if (row.colorSpace == OPJ_CLRSPC_SYCC) {
        const int cb = v[1] - 128;
        const int cr = v[2] - 128;
        const int r = v[0] + static_cast<int>(1.402 * cr);
        const int g = v[0] - static_cast<int>(0.344 * cb + 0.714 * cr);
        const int b = v[0] + static_cast<int>(1.772 * cb);
        return {std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255), 0};
    }
    // Samples count as ink, 0 being none, and black darkens the other three. With C = 51 and K =
    // 102 red is 255 * 0.8 * 0.6 = 122.4, cut to 122. Like sYCC, this branch assumes 8 bits.
    if (row.colorSpace == OPJ_CLRSPC_CMYK) {
        const double k = 1.0 - v[3] / 255.0;
        std::vector<int> rgb;
        for (int c = 0; c < 3; ++c)
            rgb.push_back(
                static_cast<int>(255.0 * (1.0 - v[static_cast<std::size_t>(c)] / 255.0) * k));
        rgb.push_back(0);
        return rgb;
    }
    for (int& s : v) s = Level(s, f.bits);
    // Grey fills all three colours, and a second component is its alpha. Pictures without alpha
    // get 0 there, the same filler the test uses for 24-bit pixels.
    if (f.components <= 2) return {v[0], v[0], v[0], f.components == 2 ? v[1] : 0};
    return {v[0], v[1], v[2], f.components == 4 ? v[3] : 0};
}

class J2kKind : public ::testing::TestWithParam<KindRow> {};

// The bitmap is checked against the fixture's samples first; its rows then serve as the reference
// for a second decode, from a fresh stream, into the checking sink.
TEST_P(J2kKind, GivesItsSamplesThroughEitherKindOfSink) {
    const KindRow& row = GetParam();
    const J2kFixture f = Fixture(row);
    const Bytes file = EncodeJ2k(f);
    vcl::TBitmap bitmap;
    vcl::TBytesStream stream(file);
    const vcl::TPictureReport report = vcl::ReadPicture(stream, bitmap);
    const vcl::TPictureFacts& facts = report.Facts;
    EXPECT_EQ(facts.Format, vcl::TPictureFormat::Jpeg2000);
    EXPECT_EQ(facts.Width, kWidth);
    EXPECT_EQ(facts.Height, kHeight);
    EXPECT_EQ(facts.ColorType, row.colorType);
    EXPECT_EQ(facts.BitsPerSample, row.bits);
    EXPECT_EQ(facts.Alpha, row.alpha);
    EXPECT_EQ(facts.Frames, 1);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(report.Warnings.empty()) << report.Warnings.front();
    // These are assertions because the loops below index the rows by this pixel size, width and
    // height.
    ASSERT_EQ(bitmap.PixelFormat(), row.alpha ? vcl::pf32bit : vcl::pf24bit);
    ASSERT_EQ(bitmap.Width(), kWidth);
    ASSERT_EQ(bitmap.Height(), kHeight);
    const int channels = row.alpha ? 4 : 3;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::vector<int> rgba = Expected(f, row, x, y);
            const std::uint8_t* p = bitmap.ScanLine(y) + x * channels;
            ASSERT_EQ((std::vector<int>{p[2], p[1], p[0], row.alpha ? p[3] : 0}), rgba)
                << "pixel " << x << "," << y;
        }
    }

    vcl::TBytesStream again(file);
    codectest::CheckingSink sink;
    vcl::DecodePicture(again, sink);
    ASSERT_TRUE(sink.Ended());
    EXPECT_EQ(sink.Faults(), "");
    for (int y = 0; y < kHeight; ++y) {
        EXPECT_EQ(sink.Row(y), Bytes(bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.RowBytes()));
    }
}

INSTANTIATE_TEST_SUITE_P(, J2kKind, ::testing::ValuesIn(kKinds), fixtures::CaseNameOfRow());

TEST(J2kRead, LossyPicturesStayCloseAndBothFormsAreKnownByTheirSignatures) {
    J2kFixture f = Fixture(kKinds[0]);
    f.lossless = false;
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < kWidth * kHeight; ++i) {
            // The highest value is 12 * 8 + 5 * 10 + 2 * 30 = 206, so no sample leaves the 8-bit
            // range and the difference measured is the coding's alone.
            f.samples[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
                i % kWidth * 8 + i / kWidth * 10 + c * 30;  // smooth ramps
        }
    }
    vcl::TBitmap bitmap;
    const Bytes file = EncodeJ2k(f);
    vcl::TBytesStream stream(file);
    vcl::ReadPicture(stream, bitmap);
    int worst = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::vector<int> rgb = Expected(f, kKinds[0], x, y);
            const std::uint8_t* p = bitmap.ScanLine(y) + x * 3;
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(p[2 - c] - rgb[static_cast<std::size_t>(c)]));
        }
    }
    EXPECT_LE(worst, 8);

    EXPECT_EQ(vcl::DetectPictureFormat(Bytes{0xFF, 0x4F, 0xFF, 0x51}),
              vcl::TPictureFormat::Jpeg2000);
    EXPECT_EQ(
        vcl::DetectPictureFormat(Bytes{0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A}),
        vcl::TPictureFormat::Jpeg2000);
    // The first marker alone is not enough: the one after it must match too.
    EXPECT_EQ(vcl::DetectPictureFormat(Bytes{0xFF, 0x4F, 0xFF, 0x52}), std::nullopt);
}

// Keep must not exceed the file's size, since resize would then add zeros instead of cutting.
Bytes Cut(Bytes file, std::size_t keep) {
    file.resize(keep);
    return file;
}

// Read as a JP2 box header, these eight bytes are a length of 0x74726169, far past the end of the
// file, and the type "ling". After a raw codestream they are just surplus bytes, so the two rows
// that use this expect different outcomes.
Bytes Appended(Bytes file) {
    for (const char c : std::string("trailing")) file.push_back(static_cast<std::uint8_t>(c));
    return file;
}

std::vector<LeniencyRow> LeniencyRows() {
    const Bytes jp2 = EncodeJ2k(Fixture(kKinds[0]));
    const Bytes codestream = EncodeJ2k(Fixture(kKinds[1]));
    // Built from the four-component kind; the sampling steps are set again because each component
    // needs its own entry.
    J2kFixture five = Fixture(kKinds[2]);
    five.components = 5;
    five.dx = five.dy = {1, 1, 1, 1, 1};
    five.samples.push_back(five.samples[0]);
    return {
        {"data ends before the picture is complete", "codestream cut in its tile",
         Cut(codestream, codestream.size() * 3 / 4), Outcome::Refused,
         "the file ends before the picture is complete"},
        {"data ends before the picture is complete", "JP2 cut in its header", Cut(jp2, 60),
         Outcome::Refused, "", true},
        {"damaged data the library would fill in", "codestream whose tile header is lost",
         [&codestream] {
             // The search starts after the two bytes of the opening marker and wipes only the
             // first tile marker, leaving the main header intact.
             Bytes file = codestream;
             for (std::size_t i = 2; i + 1 < file.size(); ++i) {
                 if (file[i] == 0xFF && file[i + 1] == 0x90) {  // the start of the tile
                     file[i] = file[i + 1] = 0;
                     break;
                 }
             }
             return file;
         }(),
         Outcome::Refused, "openjpeg cannot"},
        {"a fault the library repairs", "JP2 with a damaged box after its codestream",
         Appended(jp2), Outcome::Warned, "openjpeg: "},
        {"a header beyond the limits", "more pixels than the limit", jp2, Outcome::Refused,
         "the JPEG2000 header declares 13x6 pixels, more than the limit of 50", true, 50},
        {"a header beyond the limits", "more tiles than the data can hold",
         [codestream] {
             // The offsets hold for a raw codestream only, where the size marker follows the two
             // opening bytes; a JP2 file has boxes in front. Both fields are big-endian, so the
             // low bytes are 27 and 31. Tiles of 1x1 over 13x6 pixels make the 78 named in the
             // expected message.
             Bytes file = codestream;
             file[27] = 1;  // tiles of 1x1 pixels: the size marker's tile width and height
             file[31] = 1;
             for (const std::size_t at : {24u, 25u, 26u, 28u, 29u, 30u}) file[at] = 0;
             return file;
         }(),
         Outcome::Refused, "in 78 tiles, declares 13x6 pixels but only", true},
        {"what the file form allows", "codestream with bytes after its end", Appended(codestream),
         Outcome::Taken, ""},
        {"anything else the form does not allow", "five components", EncodeJ2k(five),
         Outcome::Refused, "has 5 components", true},
    };
}

class J2kLeniency : public ::testing::TestWithParam<LeniencyRow> {};

TEST_P(J2kLeniency, FollowsTheReadersTable) {
    codectest::CheckLeniencyRow(GetParam());
}

// LeniencyRows encodes its files while gtest registers the tests, before any of them runs.
INSTANTIATE_TEST_SUITE_P(, J2kLeniency, ::testing::ValuesIn(LeniencyRows()),
                         fixtures::CaseNameOfRow());

}  // namespace

namespace codectest {

// A JP2 file and a raw codestream: every cut is refused and the limit holds.
std::vector<ReaderCase> Jpeg2000ReaderCases() {
    std::vector<ReaderCase> rows;
    for (std::size_t kind : {std::size_t{0}, std::size_t{1}}) {
        ReaderCase row;
        row.name = std::string("JPEG 2000 ") + kKinds[kind].name;
        // Captures the index by value because the function outlives this loop.
        row.make = [kind] { return EncodeJ2k(Fixture(kKinds[kind])); };
        row.width = kWidth;
        row.height = kHeight;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace codectest
