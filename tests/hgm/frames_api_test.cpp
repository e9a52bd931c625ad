// The analysis API over the frames of a file: the frame chosen through the limits, every frame in
// order from a file, bytes and a stream, and the bound on the work of them all.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "gif_fixtures.h"
#include "hgm/picture_analysis.h"
#include "temp_folder.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"

namespace {

// A 3x1 screen whose frames, each covering it, hold 1, 2 and 3 colours.
std::vector<std::uint8_t> ThreeFrames() {
    codectest::GifFixture gif;
    gif.width = 3;
    gif.palette = {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}};
    // The list of three indices picks a palette entry for each pixel. Index 0, red level 10,
    // appears in each frame, so the tests can tell the frames apart by how often it occurs.
    gif.frames.push_back({0, 0, 3, 1, false, {}, std::nullopt, {0, 0, 0}, DISPOSAL_UNSPECIFIED});
    gif.frames.push_back({0, 0, 3, 1, false, {}, std::nullopt, {0, 1, 1}, DISPOSAL_UNSPECIFIED});
    gif.frames.push_back({0, 0, 3, 1, false, {}, std::nullopt, {0, 1, 2}, DISPOSAL_UNSPECIFIED});
    return codectest::EncodeGif(gif);
}

// `count` frames of one pixel.
std::vector<std::uint8_t> ManyFrames(int count) {
    codectest::GifFixture gif;
    gif.palette = {{10, 0, 0}, {20, 0, 0}};
    // One pixel a frame makes the total work equal to the number of frames, which the refusal rows
    // count on.
    for (int i = 0; i < count; ++i) {
        gif.frames.push_back({0, 0, 1, 1, false, {}, std::nullopt, {0}, DISPOSAL_UNSPECIFIED});
    }
    return codectest::EncodeGif(gif);
}

hgm::AnalysisOptions Distinct() {
    hgm::AnalysisOptions options;
    options.distinct = true;
    return options;
}

// Checks as well as collects: each result must carry its own position and the total of 3, so this
// suits only the ThreeFrames file. A missing distinct count becomes -1, which matches no expected
// value.
std::vector<int> ColoursOf(const std::vector<hgm::PictureAnalysis>& frames) {
    std::vector<int> colours;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].facts.Frame, static_cast<int>(i));
        EXPECT_EQ(frames[i].facts.Frames, 3);
        colours.push_back(frames[i].distinct.value_or(-1));
    }
    return colours;
}

TEST(FramesApi, TheLimitsChooseOneFrame) {
    const auto bytes = ThreeFrames();
    for (int frame = 0; frame < 3; ++frame) {
        hgm::AnalysisOptions options = Distinct();
        // Frames are counted from 0 in the limits, though the refusal messages count them from 1.
        options.limits.Frame = frame;
        const hgm::PictureAnalysis result = hgm::AnalyzeBytes(bytes, "a.gif", options);
        EXPECT_EQ(result.facts.Frame, frame);
        EXPECT_EQ(result.distinct, frame + 1);
        // The first frame is three pixels of red 10; the other two have it only once, so a wrong
        // frame shows up here too.
        EXPECT_EQ(result.counts[0][10], frame == 0 ? 3u : 1u);  // red level 10
    }
}

TEST(FramesApi, EveryFrameComesInOrderFromAFileBytesAndAStream) {
    const auto bytes = ThreeFrames();
    fixtures::TempFolder dir;
    const std::filesystem::path path = dir / "a.gif";
    // The unnamed stream closes at the end of the statement, so the whole file is on disk before
    // it is analysed.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const std::vector<int> wanted{1, 2, 3};
    EXPECT_EQ(ColoursOf(hgm::AnalyzeFileFrames(path.string(), Distinct())), wanted);
    EXPECT_EQ(ColoursOf(hgm::AnalyzeBytesFrames(bytes, "a.gif", Distinct())), wanted);
    // A stream is read from its position on, and returned to for each frame.
    std::vector<std::uint8_t> padded(5, 0);
    // Five bytes that are no GIF header come first, so reading from the start of the stream, or
    // returning there for the second frame, would fail.
    padded.insert(padded.end(), bytes.begin(), bytes.end());
    vcl::TBytesStream stream(padded);
    stream.SetPosition(5);
    int starts = 0;
    EXPECT_EQ(
        ColoursOf(hgm::AnalyzeStreamFrames(stream, "a.gif", Distinct(),
                                           [&starts](const vcl::TPictureLayout&) { ++starts; })),
        wanted);
    // The layout callback runs once for each frame, not once for the file.
    EXPECT_EQ(starts, 3);
}

// Every frame in one pass gives what each frame analysed alone gives, in every alpha mode (skipping
// transparent pixels reads each frame twice): frames with transparent pixels over those before,
// disposed of in each way.
TEST(FramesApi, EveryFrameInOnePassIsEachFrameAnalysedAlone) {
    codectest::GifFixture gif;
    gif.width = 4;
    gif.height = 2;
    gif.palette = codectest::GifRamp(4);
    gif.frames.push_back({0, 0, 4, 2, false, {}, 3, {0, 1, 2, 3, 3, 2, 1, 0}, DISPOSE_DO_NOT});
    // DISPOSE_PREVIOUS takes this frame away again, so the third frame must be composed over the
    // first frame's picture. Its index 0 is transparent, and two of its four pixels show what lies
    // beneath.
    gif.frames.push_back({1, 0, 2, 2, false, {}, 0, {0, 2, 1, 0}, DISPOSE_PREVIOUS});
    // DISPOSE_BACKGROUND clears this frame's rectangle, the first three pixels of the lower row,
    // before the fourth frame is drawn partly over it.
    gif.frames.push_back({0, 1, 3, 1, false, {}, 1, {1, 3, 3}, DISPOSE_BACKGROUND});
    gif.frames.push_back({2, 0, 2, 2, false, {}, 2, {2, 0, 0, 1}, DISPOSAL_UNSPECIFIED});
    const auto bytes = codectest::EncodeGif(gif);
    for (const hgm::AlphaMode mode :
         {hgm::AlphaMode::Ignore, hgm::AlphaMode::Skip, hgm::AlphaMode::Channel}) {
        SCOPED_TRACE(static_cast<int>(mode));
        hgm::AnalysisOptions options = Distinct();
        options.alpha = mode;
        options.topColors = 8;
        const std::vector<hgm::PictureAnalysis> all =
            hgm::AnalyzeBytesFrames(bytes, "a.gif", options);
        // Fatal on failure, because the loop indexes all four results.
        ASSERT_EQ(all.size(), 4u);
        for (int frame = 0; frame < 4; ++frame) {
            SCOPED_TRACE(frame);
            // Set only after the pass over all frames, and overwritten on each turn, so the two
            // analyses differ in nothing but the choice of frame.
            options.limits.Frame = frame;
            const hgm::PictureAnalysis alone = hgm::AnalyzeBytes(bytes, "a.gif", options);
            const hgm::PictureAnalysis& inPass = all[static_cast<std::size_t>(frame)];
            EXPECT_EQ(inPass.pixels, alone.pixels);
            EXPECT_EQ(inPass.distinct, alone.distinct);
            EXPECT_EQ(inPass.top, alone.top);
            EXPECT_EQ(inPass.counts, alone.counts);
            EXPECT_EQ(inPass.alphaCounts, alone.alphaCounts);
        }
    }
}

// One request and the message it must fail with; an empty reason means the analysis has to
// succeed.
struct RefusalRow {
    const char* name;
    int frames;  // 3: ThreeFrames, else ManyFrames
    std::uint64_t maxPixels;
    bool all;  // every frame, else limits.Frame = frame
    int frame;
    const char* reason;
};

class FramesApiRefusal : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(FramesApiRefusal, NamesTheFileAndTheReason) {
    const RefusalRow& row = GetParam();
    hgm::AnalysisOptions options = Distinct();
    options.limits.MaxPixels = row.maxPixels;
    options.limits.Frame = row.frame;
    const auto bytes = row.frames == 3 ? ThreeFrames() : ManyFrames(row.frames);
    try {
        if (row.all) {
            hgm::AnalyzeBytesFrames(bytes, "a.gif", options);
        } else {
            hgm::AnalyzeBytes(bytes, "a.gif", options);
        }
        // Reached only when nothing was thrown, so it fails for a row that names a reason.
        EXPECT_STREQ(row.reason, "") << "the analysis went through";
    } catch (const vcl::EInvalidGraphic& e) {
        // Compares the whole message, file name included. If a row with an empty reason throws,
        // the text after the file name makes this fail; an exception of another type leaves the
        // test body, and GoogleTest reports it as a failure.
        EXPECT_EQ(std::string(e.what()), std::string("a.gif: ") + row.reason);
    }
}

// With a limit of 1 pixel the total may reach 64 pixels: 64 frames of one pixel meet it exactly
// and pass, the 65th goes over. Frame 3 of three is refused as frame 4, and -1 as frame 0, because
// the messages add 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, FramesApiRefusal,
    ::testing::Values(
        RefusalRow{"AFrameBeyond", 3, 1000, false, 3, "the file has 3 frames, not a frame 4"},
        RefusalRow{"NotAFrame", 3, 1000, false, -1,
                   "there is no frame 0 (frames are counted from 1)"},
        // Frames are composed in one pass: 65 frames cost 65 frames' decoding.
        RefusalRow{"TooMuchWorkInAll", 65, 1, true, 0,
                   "the file's 65 frames of 1x1 pixels come to more than 64 times the pixel "
                   "limit (1) in all"},
        RefusalRow{"JustEnoughIsNotRefused", 64, 1, true, 0, ""}),
    fixtures::CaseNameOfRow{});

}  // namespace
