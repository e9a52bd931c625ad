// Animated PNG files are PNG files: they are known as PNG, and both PNG paths give their default
// picture (the IDAT data, whether the animation shows it as its first frame or not) with the
// frame count of the animation control chunk; the frames' own chunks (fcTL, fdAT) change nothing.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "apng_fixtures.h"
#include "case_name.h"
#include "codec_fixtures.h"
#include "vcl/bitmap.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace {

using codectest::Bytes;

codectest::PngFixture Picture(int colorType, int bitDepth, bool interlaced, int shade) {
    codectest::PngFixture f = codectest::MakePngFixture(7, 5, colorType, bitDepth, interlaced);
    const int top = (1 << bitDepth) - 1;
    const int channels = codectest::PngChannels(colorType);
    for (int i = 0; i < 7 * 5 * channels; ++i)
        f.samples.push_back(static_cast<std::uint16_t>((i * 29 + shade) % 256 * top / 255));
    return f;
}

// The file of `first` with an animation of `others` at the canvas's corner after its picture.
Bytes Animated(const codectest::PngFixture& first, const std::vector<codectest::PngFixture>& others,
               bool defaultShown) {
    std::vector<codectest::ApngFrame> frames;
    for (const auto& other : others) frames.push_back({other, 0, 0, 0, 0});
    return codectest::EncodeApng(first, frames, defaultShown);
}

struct ApngRow {
    const char* name;
    int colorType;
    int bitDepth;
    bool interlaced;
    bool defaultShown;
};

// 8-bit RGB takes the fast path; interlaced and 16-bit pictures take libpng's.
const ApngRow kRows[] = {
    {"rgb, default picture shown", PNG_COLOR_TYPE_RGB, 8, false, true},
    {"rgb, default picture not shown", PNG_COLOR_TYPE_RGB, 8, false, false},
    {"rgba interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, true},
    {"rgb 16-bit, default picture not shown", PNG_COLOR_TYPE_RGB, 16, false, false},
};

class Apng : public ::testing::TestWithParam<ApngRow> {};

TEST_P(Apng, GivesItsDefaultPictureAsAPng) {
    const ApngRow& row = GetParam();
    const codectest::PngFixture first = Picture(row.colorType, row.bitDepth, row.interlaced, 0);
    const Bytes file = Animated(first,
                                {Picture(row.colorType, row.bitDepth, row.interlaced, 90),
                                 Picture(row.colorType, row.bitDepth, row.interlaced, 170)},
                                row.defaultShown);
    EXPECT_EQ(vcl::DetectPictureFormat(file), vcl::TPictureFormat::Png);

    vcl::TBitmap animated;
    vcl::TBytesStream stream(file);
    const vcl::TPictureReport report = vcl::ReadPicture(stream, animated);
    EXPECT_EQ(report.Facts.Format, vcl::TPictureFormat::Png);
    EXPECT_EQ(report.Facts.Frames, row.defaultShown ? 3 : 2);
    EXPECT_TRUE(report.Warnings.empty()) << report.Warnings.front();

    // The same picture as the still PNG of the default picture alone.
    const Bytes still = codectest::EncodePng(first);
    vcl::TBitmap alone;
    vcl::TBytesStream stillStream(still);
    vcl::ReadPicture(stillStream, alone);
    ASSERT_EQ(animated.PixelFormat(), alone.PixelFormat());
    ASSERT_EQ(animated.Width(), 7);
    ASSERT_EQ(animated.Height(), 5);
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(Bytes(animated.ScanLine(y), animated.ScanLine(y) + animated.RowBytes()),
                  Bytes(alone.ScanLine(y), alone.ScanLine(y) + alone.RowBytes()))
            << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(, Apng, ::testing::ValuesIn(kRows), fixtures::CaseNameOfRow());

}  // namespace
