// hgm histogram, end to end: the JSON counts and chart files for every input format, and the
// text summary.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "image_fixtures.h"
#include "mini_json.h"
#include "tool_runner.h"
#include "vcl/bitmap.h"
#include "vcl/canvas.h"
#include "vcl/picture_file.h"

namespace hgm_test {
namespace {

// Runs the histogram command on small pictures made on the spot, whose pixel counts are known
// beforehand, and compares its JSON, its text summary and its chart files with them. HistogramJson
// does the run and the checks common to the single-image JSON tests, then hands back the parsed
// record so that a test can look at particular levels through NonZeroLevels. Later tests cover
// folder naming for several images, runs without an output folder, logarithmic and SVG charts, and
// refused options. RedBarHeight reads a bar back from the pixels of a decoded chart.
struct Levels {
    int Red, Green, Blue;
};

// The two colours each PNG fixture holds (left half, right half).
struct PngExpectation {
    PngKind Kind;
    // Levels run from 0 to 255 whatever the depth of the file, so the 16-bit kinds are listed with
    // the 8-bit levels they must be counted at.
    Levels Left, Right;
};
// Grey rows repeat one level three times, because a grey pixel has to count at the same level in
// red, green and blue.
constexpr PngExpectation kPngColours[] = {
    {PngKind::Palette8, {10, 20, 30}, {200, 100, 50}},
    {PngKind::Palette2, {10, 20, 30}, {200, 100, 50}},
    {PngKind::Grey8, {30, 30, 30}, {200, 200, 200}},
    {PngKind::Grey16, {30, 30, 30}, {200, 200, 200}},
    {PngKind::Rgb8, {30, 50, 70}, {200, 160, 120}},
    {PngKind::Rgba8, {30, 50, 70}, {200, 160, 120}},
    {PngKind::Rgb16, {30, 50, 70}, {200, 160, 120}},
    {PngKind::Interlaced, {30, 50, 70}, {200, 160, 120}},
};

// The index in the array is the level, so the result is in ascending order without duplicates;
// callers must compare it with a list ordered the same way.
std::vector<int> NonZeroLevels(const Json& counts) {
    std::vector<int> levels;
    for (std::size_t i = 0; i < counts.Array.size(); ++i) {
        if (counts.Array[i].Number != 0) levels.push_back(static_cast<int>(i));
    }
    return levels;
}

// Runs `histogram FILE -o charts --json` and checks the shape every input must give.
Json HistogramJson(const fixtures::TempFolder& dir, const std::string& file, int width,
                   int height) {
    const auto run = RunTool(dir.Path(), {"histogram", file, "-o", "charts", "--json"});
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
    // returning Json can't do. The checks below therefore still run after a failed command.
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    Json json = ParseOnlyRecord(run.Out);
    EXPECT_EQ(json["file"].String, file);
    EXPECT_EQ(json["width"].Number, width);
    EXPECT_EQ(json["height"].Number, height);
    for (const char* channel : {"red", "green", "blue", "bright"}) {
        const Json& counts = json[channel];
        EXPECT_EQ(counts.Array.size(), 256u) << channel;
        double total = 0;
        for (const auto& n : counts.Array) total += n.Number;
        // Each pixel counts once in each channel, so all four totals equal the picture's area: 24
        // for a 6x4 input.
        EXPECT_EQ(total, width * height) << channel;
        const std::string chart = json["charts"][channel].String;
        EXPECT_EQ(chart, "charts/" + std::string(channel) + ".bmp");
        vcl::TBitmap bitmap;
        // The path in the record is relative to the folder the tool ran in, so it has to be joined
        // to dir before this process can open it.
        vcl::LoadPictureFromFile((dir.Path() / chart).string(), bitmap);
        // Level n is drawn in column n + 1, as RedBarHeight relies on, so levels 0 to 255 take
        // columns 1 to 256 and one column remains at either side.
        EXPECT_EQ(bitmap.Width(), 258) << chart;
        EXPECT_EQ(bitmap.Height(), 111) << chart;
    }
    return json;
}

TEST(HistogramCommand, PngOfEveryKindCountsEachChannelAtItsOwnLevels) {
    for (const auto& row : kPngColours) {
        SCOPED_TRACE(static_cast<int>(row.Kind));
        fixtures::TempFolder dir;
        WritePngFixture(dir / "in.png", row.Kind);
        const Json json = HistogramJson(dir, "in.png", 6, 4);
        const auto expect = [&](const char* channel, int left, int right) {
            // Brought into the form NonZeroLevels returns: ascending, with equal halves merged.
            // Blue of Palette8 gives {30, 50}; a row with 30 in both halves would give {30}.
            std::vector<int> levels{left, right};
            std::sort(levels.begin(), levels.end());
            levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
            EXPECT_EQ(NonZeroLevels(json[channel]), levels) << channel;
            // Each half of the 6x4 picture holds 12 pixels; were both halves at one level, that
            // level would hold all 24.
            EXPECT_EQ(json[channel].Array[static_cast<std::size_t>(left)].Number,
                      left == right ? 24 : 12)
                << channel;
        };
        expect("red", row.Left.Red, row.Right.Red);
        expect("green", row.Left.Green, row.Right.Green);
        expect("blue", row.Left.Blue, row.Right.Blue);
    }
}

TEST(HistogramCommand, BmpOfEveryBitDepthAndJpegGiveFullCounts) {
    const vcl::TPixelFormat formats[] = {vcl::pf1bit,  vcl::pf4bit,  vcl::pf8bit, vcl::pf15bit,
                                         vcl::pf16bit, vcl::pf24bit, vcl::pf32bit};
    for (const auto format : formats) {
        SCOPED_TRACE(static_cast<int>(format));
        fixtures::TempFolder dir;
        WriteBmpFixture(dir / "in.bmp", format);
        const Json json = HistogramJson(dir, "in.bmp", 6, 4);
        EXPECT_EQ(NonZeroLevels(json["bright"]).size(), 2u);  // black and white halves
    }
    for (const bool grey : {true, false}) {
        fixtures::TempFolder dir;
        WriteJpegFixture(dir / "in.jpg", grey);
        const Json json = HistogramJson(dir, "in.jpg", 16, 16);
        // HistogramJson has already checked that the counts add up to 256, so a single level here
        // means that it holds the whole 16x16 picture.
        EXPECT_EQ(NonZeroLevels(json["red"]).size(), 1u) << "a flat JPEG decodes to one level";
    }
}

TEST(HistogramCommand, SummaryNamesEveryChannelAndChartsGoToTheFolderAsked) {
    struct Row {
        std::vector<std::string> Extra;
        const char* Extension;
        const char* Magic;
    };
    // The format name is accepted after a space or an equals sign and in either case, while the
    // extension of the files stays in lower case.
    const Row rows[] = {{{}, "bmp", "BM"},
                        {{"--format", "png"}, "png", "\x89PNG"},
                        {{"--format=PNG"}, "png", "\x89PNG"}};
    for (const auto& row : rows) {
        fixtures::TempFolder dir;
        WritePngFixture(dir / "in.png", PngKind::Rgb8);
        // With one image the charts go straight into the folder given, here the one that also
        // holds the input.
        std::vector<std::string> args{"histogram", "in.png", "-o", "."};
        args.insert(args.end(), row.Extra.begin(), row.Extra.end());
        const auto run = RunTool(dir.Path(), args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        // red spans 30..200 with 12 pixels each; mean 115, median 30 (half the pixels).
        EXPECT_NE(run.Out.find("in.png: 6x4"), std::string::npos) << run.Out;
        EXPECT_NE(run.Out.find("red"), std::string::npos);
        // The two leading spaces keep a longer number that merely ends in 115.00 from matching.
        EXPECT_NE(run.Out.find("  115.00"), std::string::npos) << run.Out;
        for (const std::string channel : {"red", "green", "blue", "bright"}) {
            const std::string name = channel + "." + row.Extension;
            EXPECT_EQ(ReadFile(dir / name).substr(0, std::string(row.Magic).size()), row.Magic)
                << name;
            // The summary has to name each chart file, not just leave it on disk.
            EXPECT_NE(run.Out.find(name), std::string::npos) << run.Out;
        }
    }
}

TEST(HistogramCommand, SeveralImagesWriteTheirChartsIntoFoldersOfTheirOwn) {
    fixtures::TempFolder dir;
    std::filesystem::create_directories(dir / "b");
    WritePngFixture(dir / "pic.png", PngKind::Rgb8);
    // Only the last extension is dropped, so this image gets the folder Pic.jpg.
    WritePngFixture(dir / "b/Pic.jpg.png", PngKind::Grey8);
    // PNG data under a .bmp name: the run must still succeed, so the extension can't be what
    // chooses the decoder. The name also reduces to pic, which pic.png has already taken, and so
    // becomes pic-2.
    WritePngFixture(dir / "b/pic.bmp", PngKind::Palette8);
    const auto run = RunTool(dir.Path(), {"histogram", "pic.png", "b/Pic.jpg.png", "b/pic.bmp",
                                          "-o", "out", "--format", "png", "--ndjson"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // Names are safe, one per image; the one that had to change is reported.
    EXPECT_EQ(run.Err,
              "hgm: b/pic.bmp: note: its outputs go to out/pic-2, since the name pic is taken\n");
    // The expected names are in byte order, where the capital P comes before the small one.
    EXPECT_EQ(FolderEntries(dir / "out"), (std::vector<std::string>{"Pic.jpg", "pic", "pic-2"}));
    for (const char* folder : {"pic", "Pic.jpg", "pic-2"}) {
        EXPECT_EQ(FolderEntries(dir / "out" / folder),
                  (std::vector<std::string>{"blue.png", "bright.png", "green.png", "red.png"}));
    }
    std::vector<std::string> lines;
    // The condition finds the next newline and the step moves past it. Text after the last newline
    // isn't collected, so a record without its line end would make the count below fall short.
    for (std::size_t at = 0, nl; (nl = run.Out.find('\n', at)) != std::string::npos; at = nl + 1) {
        lines.push_back(run.Out.substr(at, nl - at));
    }
    // Fatal, because lines[2] is read next.
    ASSERT_EQ(lines.size(), 3u);
    // The third record belongs to the third image on the command line and must give the folder
    // name as changed, not the one first wanted.
    EXPECT_EQ(ParseJson(lines[2])["charts"]["bright"].String, "out/pic-2/bright.png");
}

TEST(HistogramCommand, WithoutAFolderNoChartIsDrawnToDisk) {
    fixtures::TempFolder dir;
    WritePngFixture(dir / "in.png", PngKind::Rgb8);
    const auto run = RunTool(dir.Path(), {"histogram", "in.png", "--json"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_FALSE(ParseOnlyRecord(run.Out).Has("charts"));
    // Searches the raw text as well, so that the word can't turn up anywhere else in the output.
    EXPECT_EQ(run.Out.find("charts"), std::string::npos);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"in.png"});
    // A format for charts that are not written says so rather than being ignored.
    for (const char* format : {"png", "svg"}) {
        const auto refused = RunTool(dir.Path(), {"histogram", "in.png", "--format", format});
        EXPECT_EQ(refused.Status, 2);
        // rfind with position 0 can match only at the very start, so this tests for a prefix.
        EXPECT_EQ(refused.Err.rfind("hgm: --format goes with -o DIR", 0), 0U) << refused.Err;
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"in.png"});
    }
}

}  // namespace
}  // namespace hgm_test

namespace hgm_test {
namespace {

// Pixels of the bar colour in chart column level + 1, rows 0 to 100.
int RedBarHeight(vcl::TBitmap& chart, int level) {
    int h = 0;
    // Each comparison adds 0 or 1. TColor keeps red in its lowest byte, so 0x0000FF is pure red.
    // Counting matching pixels gives the height of the bar only while nothing else in that column
    // has the same colour.
    for (int y = 0; y <= 100; ++y) h += chart.Canvas().Pixel(level + 1, y) == vcl::TColor{0x0000FF};
    return h;
}

// One spike and one lone pixel: the linear chart loses the pixel, the logarithmic one shows it.
TEST(HistogramCommand, LogChartsShowSmallCountsBesideASpike) {
    fixtures::TempFolder dir;
    // These values put red in the highest byte, unlike TColor. One pixel has red level 0x40 and
    // the other 9999 of the 100x100 have level 255; green and blue are 0 throughout.
    WriteRgbBmp(dir / "spike.bmp", 100, 100, [](int x, int y) -> std::uint32_t {
        return x == 0 && y == 0 ? 0x400000 : 0xFF0000;
    });
    ASSERT_EQ(RunTool(dir.Path(), {"histogram", "spike.bmp", "-o", "lin"}).Status, 0);
    // A folder of its own keeps the two sets of charts apart, and PNG shows that --log works
    // together with another format.
    const auto run =
        RunTool(dir.Path(), {"histogram", "spike.bmp", "-o", "log", "--log", "--format", "png"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("log/red.png"), std::string::npos) << run.Out;
    vcl::TBitmap lin, log;
    vcl::LoadPictureFromFile((dir / "lin/red.bmp").string(), lin);
    vcl::LoadPictureFromFile((dir / "log/red.png").string(), log);
    // On the linear scale one pixel against 9999 comes to 100 / 9999, about 0.01 of a row, which
    // rounds to nothing.
    EXPECT_EQ(RedBarHeight(lin, 0x40), 0);
    // The logarithm is taken of the count plus one: ln 2 for the lone pixel over ln 10000 for the
    // 9999, which gives 7.53 and rounds to 8.
    EXPECT_EQ(RedBarHeight(log, 0x40), 8);  // round(100 ln 2 / ln 10000)
    EXPECT_EQ(RedBarHeight(lin, 255), 100) << "scale 100: 9999 pixels give 100";
    // The largest count fills the full height on either scale, so only the small bars differ
    // between the charts.
    EXPECT_EQ(RedBarHeight(log, 255), 100);
}

TEST(HistogramCommand, SvgChartsOfTheAskedSize) {
    fixtures::TempFolder dir;
    WritePngFixture(dir / "in.png", PngKind::Rgb8);
    const auto run = RunTool(dir.Path(), {"histogram", "in.png", "-o", "svg", "--format", "svg",
                                          "--size", "400x200", "--json"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ParseOnlyRecord(run.Out)["charts"]["green"].String, "svg/green.svg");
    EXPECT_EQ(FolderEntries(dir / "svg"),
              (std::vector<std::string>{"blue.svg", "bright.svg", "green.svg", "red.svg"}));
    const std::string svg = ReadFile(dir / "svg/green.svg");
    // Checks the very start of the file, so the svg element must come first, with the size from
    // --size as its width and height.
    EXPECT_TRUE(
        svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" "
                        "height=\"200\""))
        << svg.substr(0, 120);
    // The title carries both the channel and the input's name, so a chart can be recognised away
    // from its folder.
    EXPECT_NE(svg.find("<title>green histogram of in.png</title>"), std::string::npos);
}

TEST(HistogramCommand, ChartOptionsThatDoNotFitAreRefused) {
    fixtures::TempFolder dir;
    WritePngFixture(dir / "in.png", PngKind::Rgb8);
    // Paired by position with reasons below, so a new row needs its text at the same place there.
    // The first row has a valid size but no SVG format; the second has the format but falls below
    // the smallest size, 200x120.
    const std::vector<std::vector<std::string>> rows = {
        {"--size", "400x200"},
        {"--format", "svg", "--size", "10x10"},
        {"--format", "svg", "--size", "wide"},
        {"--format", "gif"},
    };
    const char* const reasons[] = {"--size goes with --format svg",
                                   "--size: '10x10' is not WxH from 200x120 to 8192x8192",
                                   "--size: 'wide'", "--format: 'gif' is not bmp, png or svg"};
    std::size_t row = 0;
    for (const auto& extra : rows) {
        // The output folder is given in every run, so a missing -o can't be the cause of the
        // refusal.
        std::vector<std::string> args{"histogram", "in.png", "-o", "out"};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto run = RunTool(dir.Path(), args);
        SCOPED_TRACE(extra.back());
        EXPECT_EQ(run.Status, 2) << run.Err;
        EXPECT_TRUE(run.Err.starts_with("hgm: ")) << run.Err;
        // Moves on to the next reason once per row, as the macro evaluates its argument a single
        // time; a second use of row++ in the loop would break the pairing.
        EXPECT_NE(run.Err.find(reasons[row++]), std::string::npos) << run.Err;
        // Options are refused before the output folder is created, not merely before the charts
        // are written.
        EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    }
}

}  // namespace
}  // namespace hgm_test
