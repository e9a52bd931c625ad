// The facts a decoder reports are the file's own (colour type and bits per sample as stored,
// alpha, the embedded colour profile), not the decoded bitmap's; and a profile describes itself.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <zlib.h>

#include <optional>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "case_name.h"
#include "codec_fixtures.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/icc_profile.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace {

using codectest::Bytes;
using vcl::TColorType;
using vcl::TPictureFormat;

// A real profile, as liblcms2 writes its built-in sRGB one.
// Made once: the profile's header holds the time it was made, so a second one made a second
// later would differ from the files' copy.
const Bytes& SrgbProfile() {
    // The lambda runs on the first call only, and every later call hands out a reference to that
    // same copy, so callers may compare embedded and expected bytes directly.
    static const Bytes made = [] {
        cmsHPROFILE profile = cmsCreate_sRGBProfile();
        cmsUInt32Number size = 0;
        // Saving takes two passes: with a null buffer liblcms2 only reports the length in `size`,
        // and the second call fills a buffer of exactly that length. The profile must stay open
        // until both are done.
        cmsSaveProfileToMem(profile, nullptr, &size);
        Bytes bytes(size);
        cmsSaveProfileToMem(profile, bytes.data(), &size);
        cmsCloseProfile(profile);
        return bytes;
    }();
    return made;
}

// A 3x2 PNG, so six pixels with one sample per channel: RGBA makes 6 * 4 = 24. Every sample is 1,
// which fits all depths down to one bit and is also a valid index into the two-entry palette
// below.
Bytes Png(int colorType, int bitDepth, const Bytes& profile = {}, bool transparency = false) {
    codectest::PngFixture fixture = codectest::MakePngFixture(3, 2, colorType, bitDepth);
    fixture.samples.assign(static_cast<std::size_t>(6 * codectest::PngChannels(colorType)), 1);
    if (colorType == PNG_COLOR_TYPE_PALETTE) fixture.palette = {{1, 2, 3}, {4, 5, 6}};
    // One alpha value for each palette entry. The pixels all use entry 1, whose alpha is 255, so
    // the picture looks opaque while the file still declares transparency; the alpha fact is
    // expected to be true all the same.
    if (transparency) fixture.trns = {0, 255};
    fixture.iccProfile = profile;
    return codectest::EncodePng(fixture);
}

// An 8x8 JPEG of one flat value. `components` has to agree with `input`: 1 for JCS_GRAYSCALE, 3
// for JCS_RGB, 4 for JCS_CMYK, since it also sets the number of samples, 64 for each component.
Bytes Jpeg(int components, J_COLOR_SPACE input, const Bytes& profile = {}) {
    codectest::JpegFixture fixture;
    fixture.width = 8;
    fixture.height = 8;
    fixture.components = components;
    fixture.input = input;
    fixture.samples.assign(static_cast<std::size_t>(64 * components), 100);
    fixture.iccProfile = profile;
    return codectest::EncodeJpeg(fixture);
}

bmptest::BmpFields Bmp(std::uint32_t headerSize, std::uint16_t bits) {
    bmptest::BmpFields s;
    s.headerSize = headerSize;
    s.width = 2;
    s.height = 2;
    s.bitCount = bits;
    // Rows are rounded up to whole 32-bit words. At 24 bits a row of two pixels takes (48 + 31) /
    // 32 = 2 words, or 8 bytes, and both rows 16; at 1 bit it is one word, 4 bytes.
    s.pixels.assign(static_cast<std::size_t>((2 * bits + 31) / 32 * 4 * 2), 0);
    // Depths up to 8 hold indices and need a colour table, here a full one: 2 entries at 1 bit,
    // 256 at 8. Deeper pixels hold their colour themselves.
    if (bits <= 8) s.table = bmptest::RampTable(1 << bits);
    return s;
}

// Masks are given in the order red, green, blue and, where there is a fourth, alpha. The width of
// a mask is what the bits per sample come from: 0xF00 covers 4 bits, 0x3FF00000 covers 10.
bmptest::BmpFields Masked(std::uint32_t headerSize, std::uint16_t bits,
                          std::vector<std::uint32_t> masks) {
    bmptest::BmpFields s = Bmp(headerSize, bits);
    s.compression = 3;
    s.masks = std::move(masks);
    return s;
}

// Takes the fields by value and returns the changed copy, so a call can be wrapped around Bmp()
// inside a table row.
bmptest::BmpFields WithProfile(bmptest::BmpFields s, const Bytes& profile) {
    s.profile = profile;
    return s;
}

// The stream lives only for this call; what outlasts it is the returned report and the pixels
// placed in `bitmap`.
vcl::TPictureReport Read(const Bytes& file, vcl::TBitmap& bitmap) {
    vcl::TBytesStream stream(file);
    return vcl::ReadPicture(stream, bitmap);
}

// One file and the facts expected of it. `bitsPerSample` counts one channel, not a whole pixel, so
// a 16-bit RGB555 BMP has 5. `profile` says whether the file embeds the bytes of SrgbProfile().
struct FactsRow {
    const char* name;
    Bytes file;
    TPictureFormat format;
    TColorType colorType;
    int bitsPerSample;
    bool alpha;
    bool profile;
};

// GoogleTest finds this by argument lookup and prints a row by its name; otherwise a failure would
// dump the raw bytes of the struct.
void PrintTo(const FactsRow& row, std::ostream* out) {
    *out << row.name;
}

class PictureFactsOfAFile : public ::testing::TestWithParam<FactsRow> {};

TEST_P(PictureFactsOfAFile, AreWhatTheFileStores) {
    const FactsRow& row = GetParam();
    vcl::TBitmap bitmap;
    const vcl::TPictureReport report = Read(row.file, bitmap);
    const vcl::TPictureFacts& facts = report.Facts;
    EXPECT_EQ(facts.Format, row.format);
    EXPECT_EQ(facts.FileBytes, row.file.size());
    EXPECT_EQ(facts.Width, bitmap.Width());
    EXPECT_EQ(facts.Height, bitmap.Height());
    // Compared by name so that a failure shows words instead of enum numbers; the std::string on
    // one side makes it a comparison of text.
    EXPECT_EQ(vcl::ColorTypeName(facts.ColorType), std::string(vcl::ColorTypeName(row.colorType)));
    EXPECT_EQ(facts.BitsPerSample, row.bitsPerSample);
    EXPECT_EQ(facts.Alpha, row.alpha);
    EXPECT_EQ(facts.Frames, 1);
    // A row without a profile expects an empty one, so a decoder that reports a profile the file
    // lacks fails as well.
    EXPECT_EQ(facts.IccProfile, row.profile ? SrgbProfile() : Bytes{});
    // The streamed message is evaluated only when the check fails, which means there is at least
    // one warning, so front() is never called on an empty list.
    EXPECT_TRUE(report.Warnings.empty()) << report.Warnings.front();
}

// Each format's kinds of picture, as their writers make them.
std::vector<FactsRow> FactsRows() {
    const Bytes srgb = SrgbProfile();
    // Neighbouring rows differ in what the file declares: a 32-bit BMP counts as having alpha only
    // where a fourth mask names it, and PNG depths are the stored ones, such as 1, 2 or 16,
    // whatever the bitmap is decoded to.
    return {
        {"BMP 1-bit", bmptest::BuildBmp(Bmp(40, 1)), TPictureFormat::Bmp, TColorType::Palette, 1,
         false, false},
        {"BMP 4-bit", bmptest::BuildBmp(Bmp(40, 4)), TPictureFormat::Bmp, TColorType::Palette, 4,
         false, false},
        {"BMP 8-bit core", bmptest::BuildBmp(Bmp(12, 8)), TPictureFormat::Bmp, TColorType::Palette,
         8, false, false},
        {"BMP 16-bit RGB555", bmptest::BuildBmp(Bmp(40, 16)), TPictureFormat::Bmp, TColorType::Rgb,
         5, false, false},
        {"BMP 16-bit 4-4-4 masks", bmptest::BuildBmp(Masked(52, 16, {0xF00, 0xF0, 0xF})),
         TPictureFormat::Bmp, TColorType::Rgb, 4, false, false},
        {"BMP 24-bit", bmptest::BuildBmp(Bmp(40, 24)), TPictureFormat::Bmp, TColorType::Rgb, 8,
         false, false},
        {"BMP 32-bit", bmptest::BuildBmp(Bmp(40, 32)), TPictureFormat::Bmp, TColorType::Rgb, 8,
         false, false},
        {"BMP 32-bit with an alpha mask",
         bmptest::BuildBmp(Masked(124, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000})),
         TPictureFormat::Bmp, TColorType::RgbAlpha, 8, true, false},
        {"BMP 32-bit 10-bit masks",
         bmptest::BuildBmp(Masked(108, 32, {0x3FF00000, 0xFFC00, 0x3FF})), TPictureFormat::Bmp,
         TColorType::Rgb, 10, false, false},
        {"BMP V5 with a profile", bmptest::BuildBmp(WithProfile(Bmp(124, 24), srgb)),
         TPictureFormat::Bmp, TColorType::Rgb, 8, false, true},
        {"PNG palette 2-bit", Png(PNG_COLOR_TYPE_PALETTE, 2), TPictureFormat::Png,
         TColorType::Palette, 2, false, false},
        {"PNG palette with transparency", Png(PNG_COLOR_TYPE_PALETTE, 8, {}, true),
         TPictureFormat::Png, TColorType::Palette, 8, true, false},
        {"PNG grey 1-bit", Png(PNG_COLOR_TYPE_GRAY, 1), TPictureFormat::Png, TColorType::Grey, 1,
         false, false},
        {"PNG grey 16-bit", Png(PNG_COLOR_TYPE_GRAY, 16), TPictureFormat::Png, TColorType::Grey, 16,
         false, false},
        {"PNG grey+alpha", Png(PNG_COLOR_TYPE_GRAY_ALPHA, 8), TPictureFormat::Png,
         TColorType::GreyAlpha, 8, true, false},
        {"PNG RGB with a profile", Png(PNG_COLOR_TYPE_RGB, 8, srgb), TPictureFormat::Png,
         TColorType::Rgb, 8, false, true},
        {"PNG RGBA 16-bit", Png(PNG_COLOR_TYPE_RGB_ALPHA, 16), TPictureFormat::Png,
         TColorType::RgbAlpha, 16, true, false},
        {"JPEG grey", Jpeg(1, JCS_GRAYSCALE), TPictureFormat::Jpeg, TColorType::Grey, 8, false,
         false},
        {"JPEG colour with a profile", Jpeg(3, JCS_RGB, srgb), TPictureFormat::Jpeg,
         TColorType::Rgb, 8, false, true},
        {"JPEG CMYK", Jpeg(4, JCS_CMYK), TPictureFormat::Jpeg, TColorType::Cmyk, 8, false, false},
    };
}

INSTANTIATE_TEST_SUITE_P(PictureFacts, PictureFactsOfAFile, ::testing::ValuesIn(FactsRows()),
                         fixtures::CaseNameOfRow());

TEST(IccProfile, AProfileDescribesItselfAndAnythingElseIsNone) {
    const Bytes srgb = SrgbProfile();
    EXPECT_EQ(vcl::IccProfileDescription(srgb), "sRGB built-in");
    Bytes cut = srgb;
    // The size field in the ICC header still gives the full length, so this copy claims more bytes
    // than it has.
    cut.resize(srgb.size() / 2);
    Bytes scrambled = srgb;
    // Flipping all the bits changes each of the four bytes for certain, and the rest of the
    // profile stays intact, so the signature alone decides.
    for (std::size_t i = 36; i < 40; ++i) scrambled[i] ^= 0xFF;  // the 'acsp' signature
    const struct {
        const char* name;
        Bytes bytes;
    } refused[] = {
        {"no bytes", {}},
        {"text", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'o', 'f', 'i', 'l', 'e'}},
        {"a header's worth of zeros", Bytes(128, 0)},
        {"cut in half", cut},
        {"without its signature", scrambled},
    };
    // Refusal means an empty optional; an exception or an empty string would fail these rows.
    for (const auto& row : refused) {
        EXPECT_EQ(vcl::IccProfileDescription(row.bytes), std::nullopt) << row.name;
    }
}

TEST(IccProfile, ABmpProfileOutsideTheFileIsPassedOverWithAWarning) {
    bmptest::BmpFields fields = WithProfile(Bmp(124, 24), SrgbProfile());
    // An offset of 1 GiB, far beyond the end of this small file. The profile is dropped but the
    // picture must still load, with one warning to tell of it.
    fields.profileData = 1u << 30;
    vcl::TBitmap bitmap;
    const vcl::TPictureReport report = Read(bmptest::BuildBmp(fields), bitmap);
    EXPECT_TRUE(report.Facts.IccProfile.empty());
    // Fatal on purpose: it stops the test before Warnings[0] is read from a list that may be
    // empty.
    ASSERT_EQ(report.Warnings.size(), 1u);
    EXPECT_NE(report.Warnings[0].find("colour profile"), std::string::npos) << report.Warnings[0];
}

// An animated PNG's acTL chunk, just after IHDR (which ends at byte 33), declaring `frames`.
Bytes WithAnimationControl(Bytes png, std::uint32_t frames, std::size_t length = 8) {
    Bytes data(length, 0);
    // The frame count goes in big-endian, so 12 becomes 0, 0, 0, 12; the remaining bytes stay
    // zero. The test on `length` keeps a very short chunk from being written past its end.
    for (std::size_t i = 0; i < 4 && i < length; ++i) {
        data[i] = static_cast<std::uint8_t>(frames >> (24 - 8 * i));
    }
    Bytes chunk;
    // A PNG chunk's length counts its data alone, without the type or the checksum: 8 is written
    // as 0, 0, 0, 8.
    for (int i = 3; i >= 0; --i) chunk.push_back(static_cast<std::uint8_t>(data.size() >> (8 * i)));
    Bytes typed = {'a', 'c', 'T', 'L'};
    typed.insert(typed.end(), data.begin(), data.end());
    chunk.insert(chunk.end(), typed.begin(), typed.end());
    // The checksum covers type and data but not the length. It is right even for a chunk of odd
    // size, so the wrong length is the only thing such a case tests.
    const auto crc =
        static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size())));
    for (int i = 3; i >= 0; --i) chunk.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    // 8 bytes of signature and 25 of IHDR (4 length, 4 type, 13 data, 4 checksum) make 33. The
    // chunk has to come before the image data to count as an animation's.
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());
    return png;
}

// Both PNG paths count an animation's frames: the fast one, and libpng's (which a colour
// profile sends the file to); the picture is the default image either way.
TEST(PictureFacts, AnAnimatedPngCountsItsFrames) {
    const Bytes plain = Png(PNG_COLOR_TYPE_RGB, 8);
    const Bytes profiled = Png(PNG_COLOR_TYPE_RGB, 8, SrgbProfile());
    const struct {
        const char* name;
        Bytes file;
        // With a length of 6 the first four bytes still say 12, so an answer of 1 shows that the
        // length was checked before the count was believed. A declared count of 0 is reported as 1
        // too.
        int frames;
    } rows[] = {
        {"fast path", WithAnimationControl(plain, 12), 12},
        {"libpng", WithAnimationControl(profiled, 12), 12},
        {"no frames declared", WithAnimationControl(plain, 0), 1},
        {"acTL of the wrong length", WithAnimationControl(plain, 12, 6), 1},
        {"libpng, acTL of the wrong length", WithAnimationControl(profiled, 12, 6), 1},
        {"not animated", plain, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        vcl::TBitmap bitmap;
        const vcl::TPictureReport report = Read(row.file, bitmap);
        EXPECT_EQ(report.Facts.Frames, row.frames);
        EXPECT_EQ(bitmap.Width(), 3);
    }
}

}  // namespace
