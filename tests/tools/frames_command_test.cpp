// --frames, end to end: every mode on a 3-page TIFF whose pages hold 1, 2 and 3 colours, in
// each output mode, from a file and from a pipe, and on a GIF whose frames hold 1, 2 and 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "gif_fixtures.h"
#include "mini_json.h"
#include "temp_folder.h"
#include "tiff_fixtures.h"
#include "tool_runner.h"

namespace hgm_test {
namespace {

// Page i (from 0) is (i + 1) x 1 pixels of i + 1 colours.
std::string ThreePages() {
    std::vector<tifftest::TiffPage> pages;
    for (std::uint16_t i = 0; i < 3; ++i) {
        tifftest::TiffPage p;
        p.width = i + 1u;
        p.samples.clear();
        for (std::uint16_t x = 0; x <= i; ++x) p.samples.insert(p.samples.end(), {x, 50, 60});
        pages.push_back(p);
    }
    const auto bytes = tifftest::WriteTiff(pages);
    return {bytes.begin(), bytes.end()};
}

// 65 pages of one pixel: more than 64 times a limit of one pixel in all.
std::string ManyPages() {
    std::vector<tifftest::TiffPage> pages(65);
    for (auto& p : pages) p.samples = {1, 2, 3};
    const auto bytes = tifftest::WriteTiff(pages);
    return {bytes.begin(), bytes.end()};
}

std::string ThreeFrameGif() {
    codectest::GifFixture gif;
    gif.width = 2;
    gif.palette = {{1, 2, 3}, {4, 5, 6}};
    for (std::uint8_t i = 0; i < 3; ++i) {
        gif.frames.push_back(
            {0, 0, 2, 1, false, {}, std::nullopt, {0, std::uint8_t(i % 2)}, DISPOSAL_UNSPECIFIED});
    }
    const auto bytes = codectest::EncodeGif(gif);
    return {bytes.begin(), bytes.end()};
}

struct FramesRow {
    const char* name;
    std::vector<std::string> args;  // after "colors" or "histogram"
    std::string out;                // the whole standard output
    int status = 0;
    std::string err;  // found in standard error
};

class FramesOption : public ::testing::TestWithParam<FramesRow> {};

TEST_P(FramesOption, GivesTheFramesAskedForInOrder) {
    const FramesRow& row = GetParam();
    fixtures::TempFolder dir;
    WriteFile(dir / "p.tif", ThreePages());
    WriteFile(dir / "a.gif", ThreeFrameGif());
    WriteFile(dir / "many.tif", ManyPages());
    const bool piped = row.args.back() == "-";
    const auto run =
        piped ? RunToolPiped(dir.Path(), row.args, ThreePages()) : RunTool(dir.Path(), row.args);
    EXPECT_EQ(run.Status, row.status) << run.Err;
    EXPECT_EQ(run.Out, row.out);
    EXPECT_NE(run.Err.find(row.err), std::string::npos) << run.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FramesOption,
    ::testing::Values(
        FramesRow{"FirstByDefault", {"colors", "p.tif"}, "1\tp.tif\tframe 1 of 3\n", 0, ""},
        FramesRow{
            "First", {"colors", "--frames", "first", "p.tif"}, "1\tp.tif\tframe 1 of 3\n", 0, ""},
        FramesRow{"Third", {"colors", "--frames", "3", "p.tif"}, "3\tp.tif\tframe 3 of 3\n", 0, ""},
        FramesRow{"All",
                  {"colors", "--frames", "all", "p.tif"},
                  "1\tp.tif\tframe 1 of 3\n2\tp.tif\tframe 2 of 3\n3\tp.tif\tframe 3 of 3\n",
                  0,
                  ""},
        FramesRow{"AllFromAPipe",
                  {"colors", "--frames", "all", "--csv", "-"},
                  "file,frame,colors,error\n-,1,1,\n-,2,2,\n-,3,3,\n",
                  0,
                  ""},
        FramesRow{"AllOfOneImageIsAJsonArray",
                  {"colors", "--frames", "all", "--json", "p.tif"},
                  "[\n{\"file\":\"p.tif\",\"colors\":1,\"frames\":3,\"frame\":1},\n"
                  "{\"file\":\"p.tif\",\"colors\":2,\"frames\":3,\"frame\":2},\n"
                  "{\"file\":\"p.tif\",\"colors\":3,\"frames\":3,\"frame\":3}\n]\n",
                  0,
                  ""},
        FramesRow{"ASecondNdjson",
                  {"colors", "--frames", "2", "--ndjson", "p.tif"},
                  "{\"file\":\"p.tif\",\"colors\":2,\"frames\":3,\"frame\":2}\n",
                  0,
                  ""},
        FramesRow{"APageBeyond",
                  {"colors", "--frames", "4", "p.tif"},
                  "",
                  1,
                  "p.tif: the file has 3 pages, not a page 4"},
        FramesRow{
            "TooMuchWorkInAll",
            {"colors", "--frames", "all", "--max-pixels", "1", "many.tif"},
            "",
            1,
            "many.tif: the file's 65 frames of 1x1 pixels come to more than 64 times the pixel "
            "limit (1) in all"},
        FramesRow{"AGifsFrames",
                  {"colors", "--frames", "all", "a.gif"},
                  "1\ta.gif\tframe 1 of 3\n2\ta.gif\tframe 2 of 3\n1\ta.gif\tframe 3 of 3\n",
                  0,
                  ""},
        FramesRow{"NotAFrame",
                  {"colors", "--frames", "0", "p.tif"},
                  "",
                  2,
                  "--frames: '0' is not first, all or a frame number from 1"},
        FramesRow{"HistogramCsvAll",
                  {"histogram", "--frames", "all", "--csv", "--channels", "red", "p.tif"},
                  [] {
                      std::string out = "file,frame,level,red,error\n";
                      for (int f = 1; f <= 3; ++f) {
                          for (int level = 0; level < 256; ++level) {
                              out += "p.tif," + std::to_string(f) + "," + std::to_string(level) +
                                     "," + (level < f ? "1" : "0") + ",\n";
                          }
                      }
                      return out;
                  }(),
                  0,
                  ""}),
    fixtures::CaseNameOfRow{});

TEST(FramesOption, HistogramJsonSaysTheFrameOfEachRecord) {
    fixtures::TempFolder dir;
    WriteFile(dir / "p.tif", ThreePages());
    const auto run = RunTool(dir.Path(), {"histogram", "--frames", "all", "--json", "p.tif"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const Json json = ParseJson(run.Out);
    ASSERT_EQ(json.Array.size(), 3u);
    for (std::size_t f = 0; f < 3; ++f) {
        EXPECT_EQ(json.Array[f]["frame"].Number, double(f + 1));
        EXPECT_EQ(json.Array[f]["frames"].Number, 3);
        EXPECT_EQ(json.Array[f]["width"].Number, double(f + 1));
        EXPECT_EQ(json.Array[f]["red"].Array[f].Number, 1);
    }
}

}  // namespace
}  // namespace hgm_test
