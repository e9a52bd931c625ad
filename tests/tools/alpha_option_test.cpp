// --alpha and the transparent pixels in the records, end to end: a 2x1 picture of one
// transparent black and one opaque red pixel, as an RGBA PNG, a palette PNG with tRNS and a GIF
// with a transparent index, through histogram, colors and info in every mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "case_name.h"
#include "codec_fixtures.h"
#include "gif_fixtures.h"
#include "mini_json.h"
#include "tool_runner.h"

namespace hgm_test {
namespace {

void Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

void WriteFixtures(const fixtures::TempFolder& dir) {
    codectest::PngFixture rgba = codectest::MakePngFixture(2, 1, PNG_COLOR_TYPE_RGBA, 8);
    rgba.samples = {0, 0, 0, 0, 255, 0, 0, 255};
    Write(dir / "rgba.png", codectest::EncodePng(rgba));
    codectest::PngFixture palette = codectest::MakePngFixture(2, 1, PNG_COLOR_TYPE_PALETTE, 8);
    palette.palette = {{0, 0, 0}, {255, 0, 0}};
    palette.samples = {0, 1};
    palette.trns = {0};
    Write(dir / "palette.png", codectest::EncodePng(palette));
    codectest::GifFixture gif;
    gif.width = 2;
    gif.palette = {{0, 0, 0}, {255, 0, 0}};
    codectest::GifFrame frame;
    frame.width = 2;
    frame.transparent = 0;
    frame.indices = {0, 1};
    gif.frames.push_back(frame);
    Write(dir / "transparent.gif", codectest::EncodeGif(gif));
}

struct Row {
    std::string name;
    std::string file;
    std::string mode;
    int pixels;  // counted
    int colors;  // distinct
};

class AlphaOption : public testing::TestWithParam<Row> {};

TEST_P(AlphaOption, HistogramAndColorsCountWhatTheModeSays) {
    const Row& row = GetParam();
    fixtures::TempFolder dir;
    WriteFixtures(dir);
    const auto histogram =
        RunTool(dir.Path(), {"histogram", "--json", "--alpha", row.mode, row.file});
    ASSERT_EQ(histogram.Status, 0) << histogram.Err;
    const Json h = ParseOnlyRecord(histogram.Out);
    EXPECT_EQ(h["pixels"].Number, row.pixels);
    EXPECT_EQ(h["red"].Array.at(255).Number, 1);
    EXPECT_EQ(h["red"].Array.at(0).Number, row.pixels - 1);
    EXPECT_EQ(h["transparent_pixels"].Number, 1);
    EXPECT_EQ(h["translucent_pixels"].Number, 0);
    ASSERT_EQ(h.Has("alpha"), row.mode == "channel");
    if (row.mode == "channel") {
        EXPECT_EQ(h["alpha"].Array.size(), 256u);
        EXPECT_EQ(h["alpha"].Array.at(0).Number, 1);
        EXPECT_EQ(h["alpha"].Array.at(255).Number, 1);
        EXPECT_EQ(h["stats"]["alpha"]["max"].Number, 255);
        EXPECT_EQ(h["stats"]["alpha"]["min"].Number, 0);
    }
    const auto text = RunTool(dir.Path(), {"histogram", "--alpha", row.mode, row.file});
    EXPECT_NE(text.Out.find("\nalpha: 1 transparent, 0 translucent pixels"), std::string::npos)
        << text.Out;
    // Channel adds a line of the alpha values' statistics.
    EXPECT_EQ(text.Out.find("\nalpha  ") != std::string::npos, row.mode == "channel") << text.Out;

    const auto colors =
        RunTool(dir.Path(), {"colors", "--json", "--top", "3", "--alpha", row.mode, row.file});
    ASSERT_EQ(colors.Status, 0) << colors.Err;
    const Json c = ParseOnlyRecord(colors.Out);
    EXPECT_EQ(c["colors"].Number, row.colors);
    EXPECT_EQ(c["top"].Array.size(), static_cast<std::size_t>(row.colors));
    EXPECT_EQ(c["top"].Array.at(0)["share"].Number, row.mode == "skip" ? 1.0 : 0.5);
    EXPECT_EQ(c["transparent_pixels"].Number, 1);
    EXPECT_EQ(c.Has("pixels"), row.mode == "skip");
    // Ties go to the lower value: black, with its alpha in the channel mode.
    const std::string first = row.mode == "skip" ? "#FF0000" : "#000000";
    EXPECT_EQ(c["top"].Array.at(0)["color"].String, row.mode == "channel" ? first + "00" : first);
}

INSTANTIATE_TEST_SUITE_P(Pictures, AlphaOption,
                         testing::Values(Row{"RGBA PNG ignore", "rgba.png", "ignore", 2, 2},
                                         Row{"RGBA PNG skip", "rgba.png", "skip", 1, 1},
                                         Row{"RGBA PNG channel", "rgba.png", "channel", 2, 2},
                                         Row{"palette PNG ignore", "palette.png", "ignore", 2, 2},
                                         Row{"palette PNG skip", "palette.png", "skip", 1, 1},
                                         Row{"GIF ignore", "transparent.gif", "ignore", 2, 2},
                                         Row{"GIF skip", "transparent.gif", "skip", 1, 1},
                                         Row{"GIF channel", "transparent.gif", "channel", 2, 2}),
                         fixtures::CaseNameOfRow{});

TEST(AlphaOption, SkipReadsStandardInputTwice) {
    fixtures::TempFolder dir;
    WriteFixtures(dir);
    const auto run = RunToolPiped(dir.Path(), {"histogram", "--json", "--alpha", "skip", "-"},
                                  ReadFile(dir / "rgba.png"));
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ParseOnlyRecord(run.Out)["pixels"].Number, 1);
}

TEST(AlphaOption, AModeOfAnotherNameOrTotalsWithTheChannelAreUsageErrors) {
    fixtures::TempFolder dir;
    WriteFixtures(dir);
    const auto run = RunTool(dir.Path(), {"colors", "--alpha", "drop", "rgba.png"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("--alpha: 'drop' is not ignore, skip or channel"), std::string::npos)
        << run.Err;
    const auto total = RunTool(dir.Path(), {"colors", "--alpha", "channel", "--total", "rgba.png"});
    EXPECT_EQ(total.Status, 2);
    EXPECT_NE(total.Err.find("--alpha channel counts them with it"), std::string::npos)
        << total.Err;
}

TEST(AlphaOption, InfoSaysOpaqueOnlyWhenEveryAlphaIs255) {
    fixtures::TempFolder dir;
    WriteFixtures(dir);
    codectest::PngFixture opaque = codectest::MakePngFixture(1, 1, PNG_COLOR_TYPE_RGBA, 8);
    opaque.samples = {9, 8, 7, 255};
    Write(dir / "opaque.png", codectest::EncodePng(opaque));
    const auto run = RunTool(
        dir.Path(), {"info", "--json", "opaque.png", "rgba.png", "palette.png", "transparent.gif"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const Json records = ParseJson(run.Out);
    const std::vector<bool> opaques = {true, false, false, false};
    for (std::size_t i = 0; i < opaques.size(); ++i) {
        const Json& r = records.Array.at(i);
        EXPECT_EQ(r["opaque"].Bool, opaques[i]) << i;
        EXPECT_EQ(r["transparent_pixels"].Number, opaques[i] ? 0 : 1) << i;
    }
    EXPECT_EQ(records.Array.at(2)["transparent_index"].Number, 0);
    const auto text = RunTool(dir.Path(), {"info", "opaque.png", "rgba.png"});
    EXPECT_NE(text.Out.find("\nalpha            opaque\n"), std::string::npos) << text.Out;
    EXPECT_NE(text.Out.find("\nalpha            1 transparent, 0 translucent pixels\n"),
              std::string::npos)
        << text.Out;
}

TEST(AlphaOption, TheReportListsTheTransparentShareAmongTheFacts) {
    fixtures::TempFolder dir;
    WriteFixtures(dir);
    ASSERT_EQ(RunTool(dir.Path(), {"report", "rgba.png", "-o", "out"}).Status, 0);
    // The page builds each section from its record, which carries the facts' texts.
    const std::string sections = ReadFile(dir / "out/report-data/pictures-1.js");
    EXPECT_NE(sections.find("\"1 transparent, 0 translucent (50.0% transparent)\""),
              std::string::npos)
        << sections;
}

}  // namespace
}  // namespace hgm_test
