// Reading JPEG XL files: every kind of picture libjxl writes gives its samples (exactly when
// lossless, 16-bit ones rounded to the nearest 8-bit level), turned as its orientation says; the
// profile and the frame count; what the readers' leniency table says of JPEG XL files.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "case_name.h"
#include "checking_sink.h"
#include "jxl_fixtures.h"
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
using codectest::EncodeJxl;
using codectest::JxlFixture;

// A smooth picture with detail, so that lossy coding stays close; `frame` shifts it.
std::vector<std::uint16_t> Samples(const JxlFixture& f, int frame = 0) {
    // Alpha, when present, is the last sample of each pixel, so a grey picture with alpha stores
    // two samples and an RGB one with alpha four.
    const int channels = f.colorChannels + (f.alpha ? 1 : 0);
    const int top = f.bits == 8 ? 255 : 65535;
    std::vector<std::uint16_t> samples;
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const int v = (x * 7 + y * 5 + c * 40 + frame * 60) % 256;
                // For 16 bits, v * 65535 / 255 is v * 257, whose two bytes are equal. Adding x
                // makes them differ, so the reader has to round a level that is not exact. At the
                // 13x7 used with 16-bit RGB, v reaches at most 84 + 30 + 80 = 194, so the sum
                // stays well inside 16 bits.
                samples.push_back(
                    static_cast<std::uint16_t>(v * top / 255 + (f.bits == 8 ? 0 : x)));
            }
        }
    }
    return samples;
}

JxlFixture Fixture(int width, int height, int colorChannels, bool alpha, int bits, bool lossless,
                   int frames = 1) {
    JxlFixture f;
    f.width = width;
    f.height = height;
    f.colorChannels = colorChannels;
    f.alpha = alpha;
    f.bits = bits;
    f.lossless = lossless;
    // Samples reads the size, channels and depth from f, so these fields must be set first. Each
    // further frame is shifted by 60, which makes a picture taken from the wrong frame show.
    for (int i = 0; i < frames; ++i) f.frames.push_back(Samples(f, i));
    return f;
}

// No format is passed along, so the format in the returned report comes from the file's own bytes.
vcl::TPictureReport Decode(const Bytes& file, vcl::TBitmap& bitmap) {
    vcl::TBytesStream stream(file);
    return vcl::ReadPicture(stream, bitmap);
}

// The 8-bit level a stored sample shows as.
int Level(std::uint16_t sample, int bits) {
    // One 8-bit level spans 257 steps of a 16-bit sample: 128 gives 0.498 and becomes 0, 129 gives
    // 0.502 and becomes 1, and 65535 becomes 255.
    return bits == 8 ? sample : static_cast<int>(std::lround(sample * 255.0 / 65535.0));
}

// Compares the bitmap's BGR(A) bytes with the fixture's first frame, up to `tolerance`.
void ExpectPixels(const vcl::TBitmap& bitmap, const JxlFixture& f, int tolerance) {
    // Stored and shown pixels differ in size: grey with alpha has 2 samples in the fixture but 4
    // bytes in the bitmap. Nothing here compares the bitmap's size or format with the fixture's,
    // so these have to be right before the rows are read.
    const int channels = f.colorChannels + (f.alpha ? 1 : 0);
    const int outChannels = f.alpha ? 4 : 3;
    int worst = 0;
    for (int y = 0; y < f.height; ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < f.width; ++x) {
            const std::uint16_t* in =
                f.frames[0].data() + static_cast<std::size_t>((y * f.width + x) * channels);
            // The first sample is the grey level, or red in a colour picture, so it serves as the
            // third byte in both cases.
            const int grey = Level(in[0], f.bits);
            // For grey the one level is repeated and in[1] and in[2] are not taken as colours,
            // because in[1] may be alpha. Alpha sits at index colorChannels: 1 after grey, 3 after
            // RGB. The 0 for a picture without alpha is not compared, since outChannels is then 3.
            const int expected[4] = {f.colorChannels == 1 ? grey : Level(in[2], f.bits),
                                     f.colorChannels == 1 ? grey : Level(in[1], f.bits), grey,
                                     f.alpha ? Level(in[f.colorChannels], f.bits) : 0};
            for (int c = 0; c < outChannels; ++c) {
                const int difference = std::abs(row[x * outChannels + c] - expected[c]);
                worst = std::max(worst, difference);
            }
        }
    }
    // Checking only the worst difference gives one failure for a picture instead of one for each
    // byte.
    EXPECT_LE(worst, tolerance);
}

// The first fields choose what is encoded, and colorType is what the report must then say. The
// flag lossless also sets how far the pixels may stray.
struct KindRow {
    const char* name;
    int colorChannels;
    bool alpha;
    int bits;
    bool lossless;
    vcl::TColorType colorType;
};

const KindRow kKinds[] = {
    {"rgb 8-bit lossless", 3, false, 8, true, vcl::TColorType::Rgb},
    {"rgba 8-bit lossless", 3, true, 8, true, vcl::TColorType::RgbAlpha},
    {"grey 8-bit lossless", 1, false, 8, true, vcl::TColorType::Grey},
    {"grey alpha 16-bit lossless", 1, true, 16, true, vcl::TColorType::GreyAlpha},
    {"rgb 16-bit lossless", 3, false, 16, true, vcl::TColorType::Rgb},
    {"rgb lossy", 3, false, 8, false, vcl::TColorType::Rgb},
    {"rgba lossy", 3, true, 8, false, vcl::TColorType::RgbAlpha},
};

// The empty class only ties the suite to its row type, which GetParam then returns.
class JxlKind : public ::testing::TestWithParam<KindRow> {};

TEST_P(JxlKind, GivesItsSamplesThroughEitherKindOfSink) {
    const KindRow& row = GetParam();
    // 13 pixels: rows that need padding.
    const JxlFixture f = Fixture(13, 7, row.colorChannels, row.alpha, row.bits, row.lossless);
    const Bytes file = EncodeJxl(f);
    vcl::TBitmap bitmap;
    const vcl::TPictureReport report = Decode(file, bitmap);
    const vcl::TPictureFacts& facts = report.Facts;
    EXPECT_EQ(facts.Format, vcl::TPictureFormat::JpegXl);
    EXPECT_EQ(facts.Width, 13);
    EXPECT_EQ(facts.Height, 7);
    EXPECT_EQ(facts.ColorType, row.colorType);
    EXPECT_EQ(facts.BitsPerSample, row.bits);
    EXPECT_EQ(facts.Alpha, row.alpha);
    EXPECT_EQ(facts.Frames, 1);
    EXPECT_TRUE(facts.IccProfile.empty());
    EXPECT_EQ(facts.FileBytes, file.size());
    EXPECT_TRUE(report.Warnings.empty());
    // These are assertions that stop the test because ExpectPixels indexes the rows by the
    // fixture's size and by 3 or 4 bytes a pixel.
    ASSERT_EQ(bitmap.PixelFormat(), row.alpha ? vcl::pf32bit : vcl::pf24bit);
    ASSERT_EQ(bitmap.Width(), 13);
    ASSERT_EQ(bitmap.Height(), 7);
    ExpectPixels(bitmap, f, row.lossless ? 0 : 16);

    // A sink without rows of its own gets the same rows, padding zero.
    vcl::TBytesStream stream(file);
    // The file is decoded a second time from a stream of its own, now through DecodePicture, and
    // the bitmap of the first pass is the reference.
    codectest::CheckingSink sink;
    vcl::DecodePicture(stream, sink);
    ASSERT_TRUE(sink.Ended());
    EXPECT_EQ(sink.Faults(), "");
    for (int y = 0; y < 7; ++y) {
        // The comparison runs over RowBytes and not just the pixels. Without alpha the pixels take
        // 13 * 3 = 39 bytes, and what follows them in the row must match too.
        EXPECT_EQ(sink.Row(y), Bytes(bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.RowBytes()));
    }
}

// The empty prefix leaves the suite's name as JxlKind, without a part before a slash.
INSTANTIATE_TEST_SUITE_P(, JxlKind, ::testing::ValuesIn(kKinds), fixtures::CaseNameOfRow());

TEST(JxlRead, TheOrientationTurnsThePicture) {
    // 3x2 stored, turned a quarter clockwise: 2x3 shown, its pixel (x, y) the stored
    // (y, 1 - x).
    JxlFixture f = Fixture(3, 2, 3, false, 8, true);
    f.orientation = JXL_ORIENT_ROTATE_90_CW;
    vcl::TBitmap bitmap;
    const vcl::TPictureReport report = Decode(EncodeJxl(f), bitmap);
    // The report gives the size as shown, not the 3x2 that is stored.
    EXPECT_EQ(report.Facts.Width, 2);
    EXPECT_EQ(report.Facts.Height, 3);
    ASSERT_EQ(bitmap.Width(), 2);
    ASSERT_EQ(bitmap.Height(), 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 2; ++x) {
            // The shown pixel (0, 0) is stored at column 0 of row 1, sample (1 * 3 + 0) * 3 = 9,
            // and the shown (1, 2) at column 2 of row 0, sample 6. Coding is lossless, so the
            // samples must match exactly.
            const std::uint16_t* stored =
                f.frames[0].data() + static_cast<std::size_t>(((1 - x) * 3 + y) * 3);
            const std::uint8_t* shown = bitmap.ScanLine(y) + x * 3;
            EXPECT_EQ(shown[2], stored[0]) << x << "," << y;
            EXPECT_EQ(shown[1], stored[1]) << x << "," << y;
            EXPECT_EQ(shown[0], stored[2]) << x << "," << y;
        }
    }
}

TEST(JxlRead, AnEmbeddedProfileIsKeptAndFramesAreCounted) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    // With a null buffer, lcms2 only reports the size needed; the second call fills the buffer of
    // that size.
    cmsSaveProfileToMem(srgb, nullptr, &size);
    Bytes profile(size);
    cmsSaveProfileToMem(srgb, profile.data(), &size);
    cmsCloseProfile(srgb);
    JxlFixture f = Fixture(5, 4, 3, false, 8, true);
    f.iccProfile = profile;
    vcl::TBitmap bitmap;
    EXPECT_EQ(Decode(EncodeJxl(f), bitmap).Facts.IccProfile, profile);

    // Three frames that differ: the first is the picture.
    const JxlFixture animation = Fixture(5, 4, 3, true, 8, true, 3);
    // The bitmap still holds the RGB picture decoded above, so this decode also has to replace its
    // pixel format and contents.
    const vcl::TPictureReport report = Decode(EncodeJxl(animation), bitmap);
    EXPECT_EQ(report.Facts.Frames, 3);
    ExpectPixels(bitmap, animation, 0);
}

TEST(JxlRead, IsKnownByItsCodestreamOrContainerSignature) {
    // The bare codestream is known by FF 0A; the third byte is not part of the signature. The
    // container needs all 12 bytes, so the same bytes less the last one are no known format.
    const Bytes codestream = {0xFF, 0x0A, 0xFA};
    const Bytes container = {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    EXPECT_EQ(vcl::DetectPictureFormat(codestream), vcl::TPictureFormat::JpegXl);
    EXPECT_EQ(vcl::DetectPictureFormat(container), vcl::TPictureFormat::JpegXl);
    EXPECT_EQ(vcl::DetectPictureFormat(Bytes(container.begin(), container.end() - 1)),
              std::nullopt);
    EXPECT_STREQ(vcl::PictureFormatName(vcl::TPictureFormat::JpegXl), "JXL");
}

// The count is of bytes to drop from the end and must not exceed the file's size, or the unsigned
// subtraction wraps.
Bytes Cut(Bytes file, std::size_t less) {
    file.resize(file.size() - less);
    return file;
}

Bytes Appended(Bytes file) {
    for (const char c : std::string("trailing")) file.push_back(static_cast<std::uint8_t>(c));
    return file;
}

std::vector<LeniencyRow> LeniencyRows() {
    // Cutting the still leaves its only picture incomplete, which is refused. Cutting the
    // animation leaves its first picture whole, which is only warned of. The 45 percent must end
    // the file after the second frame's header and before the third's is complete, so a change to
    // the fixture or its coding may call for another share. The limit row works because 24 * 16 =
    // 384 pixels exceed 100.
    const Bytes still = EncodeJxl(Fixture(24, 16, 3, false, 8, true));
    const Bytes animation = EncodeJxl(Fixture(24, 16, 3, false, 8, true, 3));
    return {
        {"data ends before the picture is complete", "cut in the picture",
         Cut(still, still.size() / 2), Outcome::Refused,
         "the file ends before the picture is complete"},
        {"data ends before the picture is complete", "cut in the header",
         Bytes(still.begin(), still.begin() + 6), Outcome::Refused,
         "the file ends before the picture is complete", true},
        {"damaged data the library would fill in", "damaged in the picture",
         [&still] {
             Bytes file = still;
             // An exclusive-or with a non-zero value changes each of the four bytes, and the
             // length stays the same, so the refusal is for damage and not for a short file.
             for (std::size_t i = 0; i < 4; ++i) file[file.size() / 3 + i] ^= 0xA5;
             return file;
         }(),
         Outcome::Refused, "the JPEG XL picture's data are damaged"},
        {"a fault the library repairs", "the third frame's header cut off",
         Cut(animation, animation.size() * 45 / 100), Outcome::Warned,
         "cut short or damaged after the header of its frame 2; counted 2 frames"},
        {"a header beyond the limits", "more pixels than the limit", still, Outcome::Refused,
         "the JXL header declares 24x16 pixels, more than the limit of 100", true, 100},
        {"what the file form allows", "bytes after the picture", Appended(still), Outcome::Taken,
         ""},
    };
}

class JxlLeniency : public ::testing::TestWithParam<LeniencyRow> {};

TEST_P(JxlLeniency, FollowsTheReadersTable) {
    codectest::CheckLeniencyRow(GetParam());
}

// The files are encoded when the tests are registered, before the first one runs.
INSTANTIATE_TEST_SUITE_P(, JxlLeniency, ::testing::ValuesIn(LeniencyRows()),
                         fixtures::CaseNameOfRow());

}  // namespace

namespace codectest {

// Lossless and lossy stills, in a bare codestream: every cut is refused and the limit holds.
std::vector<ReaderCase> JxlReaderCases() {
    std::vector<ReaderCase> rows;
    for (const bool lossless : {true, false}) {
        ReaderCase row;
        row.name = lossless ? "JPEG XL lossless" : "JPEG XL lossy";
        // The flag is captured by value because the function is called after this loop has ended.
        row.make = [lossless] { return EncodeJxl(Fixture(24, 16, 3, false, 8, lossless)); };
        row.width = 24;
        row.height = 16;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace codectest
