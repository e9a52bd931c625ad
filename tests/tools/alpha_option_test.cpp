// --alpha and the transparent pixels in the records, end to end: a 2x1 picture of one
// transparent black and one opaque red pixel, as an RGBA PNG, a palette PNG with tRNS and a GIF
// with a transparent index, through histogram, colors and info in every mode.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "case_name.h"
#include "codec_fixtures.h"
#include "gif_fixtures.h"
#include "mini_json.h"
#include "tool_runner.h"
#include "vcl/bitmap.h"
#include "vcl/picture_file.h"

namespace hgm_test {
namespace {

// Goes through a string built from the byte range, so zero bytes in the picture are kept.
void Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// All three files hold the same two pixels, so the tests can expect the same counts whichever way
// the transparency is stored. The rows below refer to the files by these names.
void WriteFixtures(const fixtures::TempFolder& dir) {
    codectest::PngFixture rgba = codectest::MakePngFixture(2, 1, PNG_COLOR_TYPE_RGBA, 8);
    rgba.samples = {0, 0, 0, 0, 255, 0, 0, 255};
    Write(dir / "rgba.png", codectest::EncodePng(rgba));
    codectest::PngFixture palette = codectest::MakePngFixture(2, 1, PNG_COLOR_TYPE_PALETTE, 8);
    palette.palette = {{0, 0, 0}, {255, 0, 0}};
    palette.samples = {0, 1};
    // One entry for two colours: PNG treats palette entries beyond the end of tRNS as opaque, so
    // index 1, the red, has alpha 255.
    palette.trns = {0};
    Write(dir / "palette.png", codectest::EncodePng(palette));
    codectest::GifFixture gif;
    gif.width = 2;
    gif.palette = {{0, 0, 0}, {255, 0, 0}};
    codectest::GifFrame frame;
    frame.width = 2;
    // This is a palette index, not an alpha value: pixels with index 0 are the transparent ones.
    frame.transparent = 0;
    frame.indices = {0, 1};
    gif.frames.push_back(frame);
    Write(dir / "transparent.gif", codectest::EncodeGif(gif));
}

// One run: the picture, the value for --alpha, and the counts expected from it. Skip leaves the
// transparent pixel out and so expects 1 and 1; the other modes count both pixels and find two
// colours.
struct Row {
    std::string name;
    std::string file;
    std::string mode;
    int pixels;  // counted
    int colors;  // distinct
};

// gtest lists the tests that take a Row under Pictures/AlphaOption, so the plain TESTs below can
// use the name AlphaOption without clashing.
class AlphaOption : public testing::TestWithParam<Row> {};

// Runs histogram and then colors on the same file, each with JSON output, and histogram once more
// as text.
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
    // The black pixel is the only one with red 0, so this is 1 when both pixels count and 0 under
    // skip.
    EXPECT_EQ(h["red"].Array.at(0).Number, row.pixels - 1);
    // Stays 1 in every mode: skip takes the pixel out of the counts but still reports it.
    EXPECT_EQ(h["transparent_pixels"].Number, 1);
    EXPECT_EQ(h["translucent_pixels"].Number, 0);
    // An assertion, because the alpha values read next exist only in channel mode.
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

    // A top of 3 is more than the two colours present, so the list must hold every distinct colour
    // and its length equals row.colors.
    const auto colors =
        RunTool(dir.Path(), {"colors", "--json", "--top", "3", "--alpha", row.mode, row.file});
    ASSERT_EQ(colors.Status, 0) << colors.Err;
    const Json c = ParseOnlyRecord(colors.Out);
    EXPECT_EQ(c["colors"].Number, row.colors);
    EXPECT_EQ(c["top"].Array.size(), static_cast<std::size_t>(row.colors));
    // One pixel of one, or one of two: both shares are exact in floating point, so comparing for
    // equality works.
    EXPECT_EQ(c["top"].Array.at(0)["share"].Number, row.mode == "skip" ? 1.0 : 0.5);
    EXPECT_EQ(c["transparent_pixels"].Number, 1);
    // The colors record gives a pixel count only under skip, where fewer pixels are counted than
    // the picture has.
    EXPECT_EQ(c.Has("pixels"), row.mode == "skip");
    // Ties go to the lower value: black, with its alpha in the channel mode.
    const std::string first = row.mode == "skip" ? "#FF0000" : "#000000";
    // The channel mode adds two hex digits of alpha, so transparent black reads #00000000.
    EXPECT_EQ(c["top"].Array.at(0)["color"].String, row.mode == "channel" ? first + "00" : first);
}

// The report counts as histogram and colors do in each mode, and with the channel shows the
// alpha values' chart and statistics beside the four.
TEST_P(AlphaOption, ReportCountsWhatTheModeSays) {
    const Row& row = GetParam();
    fixtures::TempFolder dir;
    WriteFixtures(dir);
    const auto run = RunTool(dir.Path(), {"report", "--alpha", row.mode, row.file, "-o", "out"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const Json report = ParseJson(ReadFile(dir / "out/report.json"));
    const Json& h = report.Array.at(0)["histogram"];
    const Json& c = report.Array.at(0)["colors"];
    const bool ignore = row.mode == "ignore", channel = row.mode == "channel";
    EXPECT_EQ(h["pixels"].Number, row.pixels);
    EXPECT_EQ(h["red"].Array.at(0).Number, row.pixels - 1);
    // Differs from the histogram command, whose record above carries this count under ignore as
    // well.
    EXPECT_EQ(h.Has("transparent_pixels"), !ignore) << "the default record is as it was";
    ASSERT_EQ(h.Has("alpha"), channel);
    EXPECT_EQ(c["colors"].Number, row.colors);
    const std::string first = row.mode == "skip" ? "#FF0000" : "#000000";
    EXPECT_EQ(c["top"].Array.at(0)["color"].String, channel ? first + "00" : first);
    // The report names a picture's folder after the file without its extension: rgba.png goes to
    // out/rgba.
    const std::string folder = std::filesystem::path(row.file).stem().string();
    EXPECT_EQ(std::filesystem::exists(dir / "out" / folder / "alpha.png"), channel);
    const std::string sections = ReadFile(dir / "out/report-data/pictures-1.js");
    if (channel) {
        EXPECT_EQ(h["alpha"].Array.at(0).Number, 1);
        EXPECT_EQ(h["alpha"].Array.at(255).Number, 1);
        EXPECT_EQ(h["charts"]["alpha"].String, folder + "/alpha.png");
        // The section's alpha statistics: min 0, max 255, mean 127.50.
        EXPECT_NE(sections.find("{\"alpha\":[\"0\",\"255\",\"127.50\","), std::string::npos)
            << sections;
        // The opaque red in the colour table, with its alpha digits: 1 pixel of 2 is 50.00%.
        EXPECT_NE(sections.find("[\"#FF0000FF\",1,\"50.00%\"]"), std::string::npos) << sections;
    } else {
        EXPECT_EQ(sections.find("\"alpha\""), std::string::npos) << sections;
    }
}

// The expected numbers depend on the mode alone, not on the file: an alpha channel, a tRNS chunk
// and a transparent GIF index must all lead to the same counts.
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

// A pipe cannot be rewound, so a picture that is needed twice has to be kept by the tool. The
// count must be 1, as for the same picture read from its file.
TEST(AlphaOption, SkipReadsStandardInputTwice) {
    fixtures::TempFolder dir;
    WriteFixtures(dir);
    const auto run = RunToolPiped(dir.Path(), {"histogram", "--json", "--alpha", "skip", "-"},
                                  ReadFile(dir / "rgba.png"));
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ParseOnlyRecord(run.Out)["pixels"].Number, 1);
}

// The picture exists in both runs, so status 2 comes from the options and not from a file that
// cannot be read.
TEST(AlphaOption, AModeOfAnotherNameOrTotalsWithTheChannelAreUsageErrors) {
    fixtures::TempFolder dir;
    WriteFixtures(dir);
    const auto run = RunTool(dir.Path(), {"colors", "--alpha", "drop", "rgba.png"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("--alpha: 'drop' is not ignore, skip or channel"), std::string::npos)
        << run.Err;
    // Each option is accepted by itself in principle; here it is the pair that must be refused,
    // with a message that gives the reason.
    const auto total = RunTool(dir.Path(), {"colors", "--alpha", "channel", "--total", "rgba.png"});
    EXPECT_EQ(total.Status, 2);
    EXPECT_NE(total.Err.find("--alpha channel counts them with it"), std::string::npos)
        << total.Err;
}

TEST(AlphaOption, InfoSaysOpaqueOnlyWhenEveryAlphaIs255) {
    fixtures::TempFolder dir;
    WriteFixtures(dir);
    // This picture has an alpha channel too, but its only value is 255. It shows that the values
    // decide about opaque, not the presence of a channel.
    codectest::PngFixture opaque = codectest::MakePngFixture(1, 1, PNG_COLOR_TYPE_RGBA, 8);
    opaque.samples = {9, 8, 7, 255};
    Write(dir / "opaque.png", codectest::EncodePng(opaque));
    const auto run = RunTool(
        dir.Path(), {"info", "--json", "opaque.png", "rgba.png", "palette.png", "transparent.gif"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const Json records = ParseJson(run.Out);
    // In the order of the files on the command line, which the records must follow.
    const std::vector<bool> opaques = {true, false, false, false};
    for (std::size_t i = 0; i < opaques.size(); ++i) {
        const Json& r = records.Array.at(i);
        EXPECT_EQ(r["opaque"].Bool, opaques[i]) << i;
        EXPECT_EQ(r["transparent_pixels"].Number, opaques[i] ? 0 : 1) << i;
    }
    // Record 2 is palette.png, whose tRNS makes index 0 transparent.
    EXPECT_EQ(records.Array.at(2)["transparent_index"].Number, 0);
    const auto text = RunTool(dir.Path(), {"info", "opaque.png", "rgba.png"});
    EXPECT_NE(text.Out.find("\nalpha            opaque\n"), std::string::npos) << text.Out;
    EXPECT_NE(text.Out.find("\nalpha            1 transparent, 0 translucent pixels\n"),
              std::string::npos)
        << text.Out;
}

// Runs without --alpha, so the fact must appear by default. One transparent pixel of two gives the
// 50.0%.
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

// A 32x16 picture whose left half is transparent black and right half opaque red: its
// thumbnail (of the same size) must show 8x8 squares of the checkerboard on the left and red on
// the right, from a file and from a pipe, for an alpha channel and a transparent GIF index.
struct CheckerRow {
    // When `piped` is set, the file's bytes go to standard input and the tool is given "-" instead
    // of the name.
    std::string name;
    std::string file;
    bool piped;
};

class Checkerboard : public testing::TestWithParam<CheckerRow> {};

TEST_P(Checkerboard, TransparentAreasOfAThumbnailShowTheSquares) {
    const CheckerRow& row = GetParam();
    fixtures::TempFolder dir;
    codectest::PngFixture png = codectest::MakePngFixture(32, 16, PNG_COLOR_TYPE_RGBA, 8);
    // Starts as transparent black everywhere, so the loop has to change only the right half.
    png.samples.assign(32 * 16 * 4, 0);
    codectest::GifFixture gif;
    gif.width = 32;
    gif.height = 16;
    gif.palette = {{0, 0, 0}, {255, 0, 0}};
    codectest::GifFrame frame;
    frame.width = 32;
    frame.height = 16;
    frame.transparent = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool red = x >= 16;
            const std::uint8_t v = red ? 255 : 0;
            // Red and alpha take the same value, 255 on the right and 0 on the left; green and
            // blue stay 0. For x = 16, y = 1 these are samples 192 and 195.
            png.samples[static_cast<std::size_t>(y * 32 + x) * 4] = v;
            png.samples[static_cast<std::size_t>(y * 32 + x) * 4 + 3] = v;
            frame.indices.push_back(red ? 1 : 0);
        }
    }
    gif.frames.push_back(frame);
    Write(dir / "half.png", codectest::EncodePng(png));
    Write(dir / "half.gif", codectest::EncodeGif(gif));
    const std::vector<std::string> args = {"report", row.piped ? "-" : row.file, "-o", "out"};
    const auto run = row.piped ? RunToolPiped(dir.Path(), args, ReadFile(dir / row.file))
                               : RunTool(dir.Path(), args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    // Piped input has no file name, so its folder is called stdin; half.png and half.gif both give
    // half.
    const std::string folder = row.piped ? "stdin" : "half";
    vcl::TBitmap thumb;
    vcl::LoadPictureFromFile((dir / "out" / folder / "thumb.png").string(), thumb);
    // The size must equal the picture's, as the loop below compares pixel by pixel, and the format
    // must be 24-bit, as `at` steps 3 bytes per pixel.
    ASSERT_EQ(thumb.Width(), 32);
    ASSERT_EQ(thumb.Height(), 16);
    ASSERT_EQ(thumb.PixelFormat(), vcl::pf24bit);
    const vcl::TBitmap& pixels = thumb;
    // Blue, green and red of (x, y).
    const auto at = [&pixels](int x, int y) {
        const std::uint8_t* p = pixels.ScanLine(y) + x * 3;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // In the byte order of `at`, blue first, so red has its 255 last.
    const std::array<int, 3> light{0xFF, 0xFF, 0xFF}, dark{0xCC, 0xCC, 0xCC}, red{0, 0, 255};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The parity of the square's column plus row picks the shade: (0,0) gives 0, light;
            // (8,0) and (0,8) give 1, dark; (8,8) gives 2, light again. The squares are counted
            // from the picture's top left corner.
            const auto expected = x >= 16 ? red : (x / 8 + y / 8) % 2 == 0 ? light : dark;
            ASSERT_EQ(at(x, y), expected) << x << "," << y;
        }
    }
}

// half.png runs from a file and through a pipe with the same pixels expected; only the output
// folder differs.
INSTANTIATE_TEST_SUITE_P(Pictures, Checkerboard,
                         testing::Values(CheckerRow{"RGBA PNG", "half.png", false},
                                         CheckerRow{"RGBA PNG from a pipe", "half.png", true},
                                         CheckerRow{"GIF transparent index", "half.gif", false}),
                         fixtures::CaseNameOfRow{});

}  // namespace
}  // namespace hgm_test
