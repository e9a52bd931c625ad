// Choosing a frame: each form's 3-frame fixture, whose frames differ in a known way, read frame by
// frame; a frame the file lacks, and one its reader cannot choose yet, are refused before any row.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "apng_fixtures.h"
#include "bitmap_fixtures.h"
#include "case_name.h"
#include "checking_sink.h"
#include "gif_fixtures.h"
#include "heif_fixtures.h"
#include "jxl_fixtures.h"
#include "reader_harness.h"
#include "tiff_fixtures.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"
#include "webp_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// Three pages of different sizes, each one colour.
Bytes ThreePageTiff() {
    std::vector<tifftest::TiffPage> pages;
    for (std::uint32_t i = 0; i < 3; ++i) {
        tifftest::TiffPage p;
        p.width = 2 + i;
        p.height = 2;
        p.samples.clear();
        for (std::uint32_t n = 0; n < p.width * p.height; ++n) {
            p.samples.insert(p.samples.end(), {std::uint16_t(40 * (i + 1)), 7, 9});
        }
        pages.push_back(p);
    }
    return tifftest::WriteTiff(pages);
}

// Three frames on a 4x2 screen of red: the first covers it; the second puts green at (0, 0) and
// (1, 0), then is disposed of as `disposal` says; the third puts blue at (2, 1), its pixel at
// (3, 1) transparent.
Bytes ThreeFrameGif(int disposal) {
    codectest::GifFixture gif;
    gif.width = 4;
    gif.height = 2;
    gif.background = 3;
    gif.palette = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {0, 0, 0}};
    gif.frames.push_back({0,
                          0,
                          4,
                          2,
                          false,
                          {},
                          std::nullopt,
                          std::vector<std::uint8_t>(8, 0),
                          DISPOSAL_UNSPECIFIED});
    gif.frames.push_back({0, 0, 2, 1, false, {}, std::nullopt, {1, 1}, disposal});
    gif.frames.push_back({2, 1, 2, 1, false, {}, 3, {2, 3}, DISPOSAL_UNSPECIFIED});
    return codectest::EncodeGif(gif);
}

// Three lossless frames on a 4x2 canvas, each blended over the one before: red over all of it,
// green over its left half, blue over its right half.
Bytes ThreeFrameWebP() {
    const auto still = [](int width, Rgb c) {
        codectest::WebPStill picture;
        picture.width = width;
        picture.height = 2;
        picture.lossless = true;
        for (int n = 0; n < width * 2; ++n) {
            picture.samples.insert(picture.samples.end(),
                                   {std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)});
        }
        return picture;
    };
    return codectest::EncodeWebPAnimation(4, 2,
                                          {{still(4, {200, 0, 0}), 0, 0},
                                           {still(2, {0, 200, 0}), 0, 0},
                                           {still(2, {0, 0, 200}), 2, 0}});
}

// Three 2x1 frames of one grey level each.
Bytes ThreeFrameJxl() {
    codectest::JxlFixture f;
    f.width = 2;
    f.colorChannels = 1;
    f.frames = {{10, 10}, {20, 20}, {30, 30}};
    return codectest::EncodeJxl(f);
}

// Three lossless top-level pictures of different sizes, each one colour; the first is the
// primary one.
Bytes ThreePictureHeif() {
    codectest::HeifFixture f;
    for (int i = 0; i < 3; ++i) {
        codectest::HeifPicture p;
        p.width = 2 + 2 * i;
        p.height = 2;
        for (int n = 0; n < p.width * p.height; ++n) {
            p.samples.insert(p.samples.end(), {std::uint16_t(60 * (i + 1)), 30, 90});
        }
        f.pictures.push_back(p);
    }
    return codectest::EncodeHeif(f);
}

// Three grey PNM pictures of 2x1 one after another.
Bytes ThreePnmPictures() {
    const std::string text = "P5 2 1 255\n\x10\x10P5 2 1 255\n\x20\x20P5 2 1 255\n\x30\x30";
    return {text.begin(), text.end()};
}

// An RGBA picture of width x 1 (or 2) from its pixels' samples.
codectest::PngFixture Rgba(int width, int height, std::vector<std::uint16_t> samples) {
    codectest::PngFixture f =
        codectest::MakePngFixture(width, height, PNG_COLOR_TYPE_RGBA, 8, false);
    f.samples = std::move(samples);
    return f;
}

// An animated PNG on a 4x2 canvas: the default picture, red, is its first frame; the second puts
// green at (0, 0) and (1, 0), then is disposed of as `dispose` says; the third is blended over,
// blue at (2, 1) and a transparent pixel at (3, 1).
Bytes ThreeFrameApng(std::uint8_t dispose) {
    std::vector<std::uint16_t> red;
    for (int n = 0; n < 8; ++n) red.insert(red.end(), {200, 0, 0, 255});
    return codectest::EncodeApng(Rgba(4, 2, red),
                                 {{Rgba(2, 1, {0, 200, 0, 255, 0, 200, 0, 255}), 0, 0, dispose, 0},
                                  {Rgba(2, 1, {0, 0, 200, 255, 0, 0, 0, 0}), 2, 1, 0, 1}},
                                 true);
}

Rgb At(const vcl::TBitmap& bitmap, int x, int y) {
    vcl::TBitmap copy;
    copy.Assign(bitmap);
    copy.SetPixelFormat(vcl::pf24bit);
    const vcl::TColor c = fixtures::Pixel24(copy, x, y);
    return {vcl::GetRValue(c), vcl::GetGValue(c), vcl::GetBValue(c)};
}

constexpr Rgb kRed{200, 0, 0}, kGreen{0, 200, 0}, kBlue{0, 0, 200}, kBlack{0, 0, 0};

struct Pixel {
    int x, y;
    Rgb rgb;
};

struct FrameRow {
    const char* name;
    std::function<Bytes()> make;
    struct Frame {
        int width;
        std::vector<Pixel> pixels;  // some of its pixels
    };
    std::vector<Frame> frames;  // empty: only the first can be read yet
    const char* refusal = "";   // the reason given for a later frame then
};

class FrameChoice : public ::testing::TestWithParam<FrameRow> {};

vcl::TPictureReport Read(const Bytes& file, vcl::TBitmap& bitmap, int frame) {
    vcl::TBytesStream stream(file);
    vcl::TImageLimits limits;
    limits.Frame = frame;
    return vcl::ReadPicture(stream, bitmap, limits);
}

TEST_P(FrameChoice, EachFrameIsTheComposedPictureAndALaterOneBeyondIsRefused) {
    const FrameRow& row = GetParam();
    const Bytes file = row.make();
    vcl::TBitmap first;
    const vcl::TPictureReport report = Read(file, first, 0);
    EXPECT_EQ(report.Facts.Frames, 3);
    EXPECT_EQ(report.Facts.Frame, 0);
    for (std::size_t i = 0; i < row.frames.size(); ++i) {
        SCOPED_TRACE(i);
        vcl::TBitmap bitmap;
        const vcl::TPictureReport r = Read(file, bitmap, static_cast<int>(i));
        const auto& want = row.frames[i];
        EXPECT_EQ(r.Facts.Frame, static_cast<int>(i));
        EXPECT_EQ(r.Facts.Frames, 3);
        ASSERT_EQ(bitmap.Width(), want.width);
        for (const Pixel& p : want.pixels) {
            EXPECT_EQ(At(bitmap, p.x, p.y), p.rgb) << p.x << "," << p.y;
        }
    }
    const int refused = row.frames.empty() ? 1 : static_cast<int>(row.frames.size());
    vcl::TBitmap untouched;
    try {
        Read(file, untouched, refused);
        FAIL() << "frame " << refused + 1 << " was read";
    } catch (const vcl::EInvalidGraphic& e) {
        EXPECT_EQ(e.Kind(), vcl::TFailureKind::Unsupported);
        EXPECT_NE(std::string(e.what()).find(row.frames.empty() ? row.refusal : "has 3"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(untouched.Width(), 0);
}

TEST_P(FrameChoice, ALaterFrameOfACutFileOrOverTheLimitIsRefusedWhole) {
    const FrameRow& row = GetParam();
    const Bytes file = row.make();
    // The last frame, or the second of a form that refuses it.
    const bool chooses = !row.frames.empty();
    vcl::TImageLimits limits;
    limits.Frame = chooses ? static_cast<int>(row.frames.size()) - 1 : 1;
    EXPECT_EQ(codectest::Decode(file, limits).refusal.empty(), chooses);
    // The harness checks every cut's sink protocol; a cut file may still hold the frame.
    for (std::size_t size = 0; size < file.size(); size += 1 + size / 16) {
        SCOPED_TRACE(size);
        codectest::Decode(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size)),
                          limits);
    }
    vcl::TImageLimits small = limits;
    small.MaxPixels = 1;  // every fixture's frames are larger
    EXPECT_NE(codectest::Decode(file, small).refusal, "");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FrameChoice,
    ::testing::Values(
        FrameRow{
            "TiffPages",
            ThreePageTiff,
            {{2, {{1, 1, {40, 7, 9}}}}, {3, {{2, 1, {80, 7, 9}}}}, {4, {{3, 1, {120, 7, 9}}}}}},
        FrameRow{"GifKept",
                 [] { return ThreeFrameGif(DISPOSE_DO_NOT); },
                 {{4, {{0, 0, kRed}, {3, 1, kRed}}},
                  {4, {{0, 0, kGreen}, {2, 0, kRed}, {3, 1, kRed}}},
                  {4, {{0, 0, kGreen}, {2, 1, kBlue}, {3, 1, kRed}}}}},
        FrameRow{
            "GifToBackground",
            [] { return ThreeFrameGif(DISPOSE_BACKGROUND); },
            {{4, {{0, 0, kRed}}},
             {4, {{0, 0, kGreen}, {1, 1, kRed}}},
             {4, {{0, 0, kBlack}, {1, 0, kBlack}, {2, 0, kRed}, {2, 1, kBlue}, {3, 1, kRed}}}}},
        FrameRow{"GifToPrevious",
                 [] { return ThreeFrameGif(DISPOSE_PREVIOUS); },
                 {{4, {{0, 0, kRed}}},
                  {4, {{0, 0, kGreen}}},
                  {4, {{0, 0, kRed}, {1, 0, kRed}, {2, 1, kBlue}, {3, 1, kRed}}}}},
        FrameRow{"ApngKept",
                 [] { return ThreeFrameApng(0); },
                 {{4, {{0, 0, kRed}, {3, 1, kRed}}},
                  {4, {{0, 0, kGreen}, {2, 0, kRed}, {3, 1, kRed}}},
                  {4, {{0, 0, kGreen}, {2, 1, kBlue}, {3, 1, kRed}}}}},
        FrameRow{
            "ApngToBackground",
            [] { return ThreeFrameApng(1); },
            {{4, {{0, 0, kRed}}},
             {4, {{0, 0, kGreen}}},
             {4, {{0, 0, kBlack}, {1, 0, kBlack}, {2, 0, kRed}, {2, 1, kBlue}, {3, 1, kRed}}}}},
        FrameRow{"ApngToPrevious",
                 [] { return ThreeFrameApng(2); },
                 {{4, {{0, 0, kRed}}},
                  {4, {{0, 0, kGreen}}},
                  {4, {{0, 0, kRed}, {1, 0, kRed}, {2, 1, kBlue}, {3, 1, kRed}}}}},
        FrameRow{"WebP",
                 ThreeFrameWebP,
                 {{4, {{0, 0, kRed}, {3, 1, kRed}}},
                  {4, {{0, 0, kGreen}, {1, 1, kGreen}, {3, 1, kRed}}},
                  {4, {{0, 0, kGreen}, {2, 0, kBlue}, {3, 1, kBlue}}}}},
        FrameRow{"Heif",
                 ThreePictureHeif,
                 {{2, {{1, 1, {60, 30, 90}}}},
                  {4, {{3, 1, {120, 30, 90}}}},
                  {6, {{5, 1, {180, 30, 90}}}}}},
        FrameRow{"Pnm",
                 ThreePnmPictures,
                 {{2, {{1, 0, {16, 16, 16}}}},
                  {2, {{1, 0, {32, 32, 32}}}},
                  {2, {{1, 0, {48, 48, 48}}}}}},
        FrameRow{"Jxl",
                 ThreeFrameJxl,
                 {{2, {{1, 0, {10, 10, 10}}}},
                  {2, {{1, 0, {20, 20, 20}}}},
                  {2, {{1, 0, {30, 30, 30}}}}}}),
    fixtures::CaseNameOfRow{});

TEST(FrameChoice, ASingleFramePictureHasOnlyTheFirst) {
    codectest::GifFixture gif;
    gif.palette = {{1, 2, 3}, {4, 5, 6}};
    gif.frames.push_back({0, 0, 1, 1, false, {}, std::nullopt, {1}, DISPOSAL_UNSPECIFIED});
    vcl::TBitmap bitmap;
    try {
        Read(codectest::EncodeGif(gif), bitmap, 1);
        FAIL() << "a second frame was read";
    } catch (const vcl::EInvalidGraphic& e) {
        EXPECT_NE(std::string(e.what()).find("the file has 1 frame, not a frame 2"),
                  std::string::npos)
            << e.what();
    }
}

// Frames of every disposal, some transparent, one interlaced and one with its own colour table,
// on a 6x5 screen: the frames overlap, so that each disposal shows in the next frame.
Bytes EveryDisposalGif() {
    codectest::GifFixture gif;
    gif.width = 6;
    gif.height = 5;
    gif.background = 2;
    gif.palette = codectest::GifRamp(8);
    const auto indices = [](int count, int seed) {
        std::vector<std::uint8_t> v;
        for (int n = 0; n < count; ++n) v.push_back(static_cast<std::uint8_t>((n * 3 + seed) % 8));
        return v;
    };
    gif.frames.push_back({1, 1, 4, 3, false, {}, 5, indices(12, 0), DISPOSE_DO_NOT});
    gif.frames.push_back({0, 0, 3, 3, false, {}, 1, indices(9, 1), DISPOSE_BACKGROUND});
    gif.frames.push_back({2, 1, 4, 4, true, {}, std::nullopt, indices(16, 2), DISPOSE_PREVIOUS});
    gif.frames.push_back(
        {1, 0, 2, 5, false, codectest::GifRamp(4, 9), 0, indices(10, 3), DISPOSE_PREVIOUS});
    gif.frames.push_back({3, 2, 3, 3, false, {}, 4, indices(9, 4), DISPOSAL_UNSPECIFIED});
    gif.frames.push_back({0, 3, 6, 2, false, {}, 7, indices(12, 5), DISPOSE_BACKGROUND});
    gif.frames.push_back({2, 0, 2, 2, false, {}, std::nullopt, indices(4, 6), DISPOSE_DO_NOT});
    return codectest::EncodeGif(gif);
}

// Translucent frames on a 4x3 canvas, every disposal with each blend, the default picture
// shown first and disposed of "to previous" (cleared, as nothing is before it).
Bytes EveryDisposalApng() {
    const auto frame = [](int width, int height, int seed) {
        std::vector<std::uint16_t> samples;
        for (int n = 0; n < width * height; ++n) {
            samples.insert(samples.end(),
                           {std::uint16_t((40 * n + seed) % 256), std::uint16_t((70 * seed) % 256),
                            90, std::uint16_t(n % 3 == 0 ? 0 : 100 + 40 * (n % 4))});
        }
        return Rgba(width, height, samples);
    };
    return codectest::EncodeApng(frame(4, 3, 1),
                                 {{frame(2, 2, 2), 0, 0, 0, 1},
                                  {frame(3, 2, 3), 1, 1, 1, 0},
                                  {frame(2, 3, 4), 2, 0, 2, 1},
                                  {frame(4, 1, 5), 0, 2, 2, 0},
                                  {frame(3, 3, 6), 1, 0, 1, 1},
                                  {frame(1, 1, 7), 3, 2, 0, 0}},
                                 true, 2);
}

// A palette animation's transparency is its entries' alpha: index 0 transparent, 1 red; the
// second frame, blended over the first, shows red through its transparent pixel, and a grey one
// with a transparent level likewise.
TEST(FrameChoice, AnAnimatedPngsTransparencyShowsThroughItsLaterFrames) {
    const auto palette = [](std::vector<std::uint16_t> indices) {
        codectest::PngFixture f = codectest::MakePngFixture(2, 1, PNG_COLOR_TYPE_PALETTE, 8, false);
        f.palette = {{0, 0, 0}, {200, 0, 0}};
        f.trns = {0, 255};
        f.samples = std::move(indices);
        return f;
    };
    const auto grey = [](std::vector<std::uint16_t> levels) {
        codectest::PngFixture f = codectest::MakePngFixture(2, 1, PNG_COLOR_TYPE_GRAY, 8, false);
        png_color_16 key{};
        key.gray = 7;
        f.trnsColor = key;
        f.samples = std::move(levels);
        return f;
    };
    const struct {
        const char* name;
        Bytes file;
        Rgb shown;
    } rows[] = {
        {"palette", codectest::EncodeApng(palette({0, 1}), {{palette({1, 0}), 0, 0, 0, 1}}, true),
         kRed},
        {"grey",
         codectest::EncodeApng(grey({7, 90}), {{grey({90, 7}), 0, 0, 0, 1}}, true),
         {90, 90, 90}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        vcl::TBitmap second;
        const vcl::TPictureReport report = Read(row.file, second, 1);
        ASSERT_EQ(report.Facts.Frames, 2);
        EXPECT_EQ(second.PixelFormat(), vcl::pf32bit);
        EXPECT_EQ(At(second, 0, 0), row.shown);
        EXPECT_EQ(At(second, 1, 0), row.shown);
        EXPECT_EQ(second.ScanLine(0)[3], 255);
        EXPECT_EQ(second.ScanLine(0)[7], 255);
    }
}

struct RunRow {
    const char* name;
    std::function<Bytes()> make;
    int frames;
};

class FramesInOrder : public ::testing::TestWithParam<RunRow> {};

codectest::CheckingSink Alone(const Bytes& file, int frame) {
    vcl::TBytesStream stream(file);
    vcl::TImageLimits limits;
    limits.Frame = frame;
    codectest::CheckingSink sink;
    vcl::DecodePicture(stream, sink, limits);
    return sink;
}

// Read on from one frame to the next, a frame again, or an earlier one (which starts afresh),
// each frame is what reading it alone gives.
TEST_P(FramesInOrder, EachFrameIsTheOneReadAlone) {
    const RunRow& row = GetParam();
    const Bytes file = row.make();
    std::vector<int> order;
    for (int i = 0; i < row.frames; ++i) order.insert(order.end(), {i, i});
    order.insert(order.end(), {2, row.frames - 1, 1});
    vcl::TBytesStream stream(file);
    vcl::TPictureFrames frames(stream);
    for (const int i : order) {
        SCOPED_TRACE(i);
        vcl::TImageLimits limits;
        limits.Frame = i;
        codectest::CheckingSink sink;
        frames.Decode(sink, limits);
        ASSERT_TRUE(sink.Ended());
        EXPECT_EQ(sink.Facts().Frame, i);
        EXPECT_EQ(sink.Facts().Frames, row.frames);
        EXPECT_EQ(codectest::Difference(sink, Alone(file, i)), "");
    }
    // A frame the file lacks is refused, and the frames after it read on as before.
    vcl::TImageLimits beyond;
    beyond.Frame = row.frames;
    codectest::CheckingSink refused;
    EXPECT_THROW(frames.Decode(refused, beyond), vcl::EInvalidGraphic);
    vcl::TImageLimits last;
    last.Frame = row.frames - 1;
    codectest::CheckingSink again;
    frames.Decode(again, last);
    EXPECT_EQ(codectest::Difference(again, Alone(file, row.frames - 1)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FramesInOrder,
    ::testing::Values(RunRow{"Gif", EveryDisposalGif, 7}, RunRow{"Apng", EveryDisposalApng, 7},
                      RunRow{"GifToPrevious", [] { return ThreeFrameGif(DISPOSE_PREVIOUS); }, 3},
                      RunRow{"Tiff", ThreePageTiff, 3}),
    fixtures::CaseNameOfRow{});

}  // namespace
