// --frames, end to end: every mode on a 3-page TIFF whose pages hold 1, 2 and 3 colours, in
// each output mode, from a file and from a pipe, and on a GIF whose frames hold 1, 2 and 1;
// through histogram and colors, info and report.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "case_name.h"
#include "codec_fixtures.h"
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
        // Drops whatever samples a new page starts with, so that only those added below count.
        p.samples.clear();
        // Red runs from 0 to i while green and blue stay fixed, which makes each pixel its own
        // colour. The last page has reds 0, 1 and 2, each once, and the histogram tests rely on
        // that.
        for (std::uint16_t x = 0; x <= i; ++x) p.samples.insert(p.samples.end(), {x, 50, 60});
        pages.push_back(p);
    }
    const auto bytes = tifftest::WriteTiff(pages);
    return {bytes.begin(), bytes.end()};
}

// 65 pages of one pixel: more than 64 times a limit of one pixel in all.
std::string ManyPages() {
    std::vector<tifftest::TiffPage> pages(65);
    // The size is left at the page's default, which the expected error messages give as 1x1.
    for (auto& p : pages) p.samples = {1, 2, 3};
    const auto bytes = tifftest::WriteTiff(pages);
    return {bytes.begin(), bytes.end()};
}

std::string ThreeFrameGif() {
    codectest::GifFixture gif;
    gif.width = 2;
    gif.palette = {{1, 2, 3}, {4, 5, 6}};
    for (std::uint8_t i = 0; i < 3; ++i) {
        // The two pixels use palette entries 0 and i % 2: 0 and 0, then 0 and 1, then 0 and 0
        // again, hence 1, 2 and 1 colours.
        gif.frames.push_back(
            {0, 0, 2, 1, false, {}, std::nullopt, {0, std::uint8_t(i % 2)}, DISPOSAL_UNSPECIFIED});
    }
    const auto bytes = codectest::EncodeGif(gif);
    return {bytes.begin(), bytes.end()};
}

// The fixtures of the tests below, in `dir`.
void WriteFrameFixtures(const fixtures::TempFolder& dir) {
    // The rows below refer to these names, and the error messages they expect repeat them.
    WriteFile(dir / "p.tif", ThreePages());
    WriteFile(dir / "a.gif", ThreeFrameGif());
    WriteFile(dir / "many.tif", ManyPages());
}

// The tool on the fixtures; ending "-", on the 3-page TIFF through a pipe.
RunResult RunOn(const fixtures::TempFolder& dir, const std::vector<std::string>& args) {
    // The piped bytes are those of p.tif, so a row ending in "-" expects the same numbers under
    // another name. The arguments must not be empty, as the last one decides.
    return args.back() == "-" ? RunToolPiped(dir.Path(), args, ThreePages())
                              : RunTool(dir.Path(), args);
}

// One command line and its outcome. Standard output is compared whole, while err is only searched
// for, so an empty err accepts anything on standard error.
struct FramesRow {
    const char* name;
    std::vector<std::string> args;  // after "colors" or "histogram"
    std::string out;                // the whole standard output
    int status = 0;
    std::string err;  // found in standard error
};

// Its TEST_P cases run under the prefix Modes, apart from the plain TEST that shares the name.
class FramesOption : public ::testing::TestWithParam<FramesRow> {};

TEST_P(FramesOption, GivesTheFramesAskedForInOrder) {
    const FramesRow& row = GetParam();
    fixtures::TempFolder dir;
    WriteFrameFixtures(dir);
    // The arguments are passed as they stand, with the subcommand as the first of them.
    const auto run = RunOn(dir, row.args);
    EXPECT_EQ(run.Status, row.status) << run.Err;
    EXPECT_EQ(run.Out, row.out);
    EXPECT_NE(run.Err.find(row.err), std::string::npos) << run.Err;
}

// Without --frames the first frame is taken, and the text still says which of how many it is. A
// page that the file lacks, or too many frames in all, fails the file with status 1; a value such
// as 0 is refused as a bad option with status 2. With "all", one file gives a JSON array.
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
                      // Built by a lambda, as it has 3 x 256 rows after the header.
                      std::string out = "file,frame,level,red,error\n";
                      for (int f = 1; f <= 3; ++f) {
                          for (int level = 0; level < 256; ++level) {
                              // Page f has one pixel at each red level below f. On page 2 levels 0
                              // and 1 count 1 and the other 254 count 0.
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
        // A page is as wide as its number, so the width proves that the record describes the right
        // page and not just that it is labelled so.
        EXPECT_EQ(json.Array[f]["width"].Number, double(f + 1));
        // Red level f, counting from 0, belongs to the last pixel of the page, and the page before
        // does not have it.
        EXPECT_EQ(json.Array[f]["red"].Array[f].Number, 1);
    }
}

// info describes the frames asked for, each as a single frame is described; without --frames
// its records are as they were.
struct InfoFramesRow {
    // Widths tell the TIFF's pages apart, 1, 2 and 3. The GIF's frames are all 2 wide, so there
    // only the frame numbers do.
    const char* name;
    std::vector<std::string> args;  // after "info --json"
    std::vector<int> widths;        // of the records, in order
    // Leaving this empty is itself an expectation: the records must then have no "frame" field at
    // all.
    std::vector<int> frames;        // their "frame" fields; empty when they have none
    int status = 0;
    std::string err;  // found in standard error
};

// Used for the table of modes; the plain tests named InfoFrames below write their own fixtures.
class InfoFrames : public ::testing::TestWithParam<InfoFramesRow> {};

TEST_P(InfoFrames, DescribesTheFramesAskedFor) {
    const InfoFramesRow& row = GetParam();
    fixtures::TempFolder dir;
    WriteFrameFixtures(dir);
    std::vector<std::string> args = {"info", "--json"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const auto run = RunOn(dir, args);
    EXPECT_EQ(run.Status, row.status) << run.Err;
    EXPECT_NE(run.Err.find(row.err), std::string::npos) << run.Err;
    // A failing row has no records to look at; its status and message have been checked by now.
    if (row.status != 0) return;
    const Json json = ParseJson(run.Out);
    ASSERT_EQ(json.Array.size(), row.widths.size()) << run.Out;
    // Worked out from the arguments, so that a row need not say separately which extra fields its
    // records have.
    const bool header = std::find(row.args.begin(), row.args.end(), "--header") != row.args.end();
    for (std::size_t i = 0; i < row.widths.size(); ++i) {
        const Json& r = json.Array[i];
        EXPECT_EQ(r["width"].Number, row.widths[i]) << i;
        // Each file described successfully here has three frames, and the total must be given even
        // when only one of them was asked for.
        EXPECT_EQ(r["frames"].Number, 3) << i;
        // An assertion and not an expectation, since the next lines index row.frames on the
        // strength of it.
        ASSERT_EQ(r.Has("frame"), !row.frames.empty()) << i;
        if (!row.frames.empty()) {
            EXPECT_EQ(r["frame"].Number, row.frames[i]) << i;
        }
        EXPECT_EQ(r["texts"]["pixels"].String, std::to_string(row.widths[i]) + "x1 Pixels")
            << "the texts are of the frame's own bitmap";
        // The field appears in records made with --header and in no others.
        EXPECT_EQ(r.Has("pixels_decoded"), header);
    }
    // --header --frames all reads the first frame alone, and says so.
    const bool firstOnly =
        header && std::find(row.args.begin(), row.args.end(), "all") != row.args.end();
    // Needs both --header and "all". A single frame asked for with --header is read as asked, so
    // its record has nothing to explain.
    EXPECT_EQ(json.Array[0].Has("frames_read"), firstOnly);
}

// Asking for the first frame by name adds the "frame" field, which the default leaves out. The
// limit rows turn on the widths 1, 2 and 3: with 3 every page passes although they come to 6
// pixels together, and with 2 the third page fails the file.
INSTANTIATE_TEST_SUITE_P(
    Modes, InfoFrames,
    ::testing::Values(
        InfoFramesRow{"FirstByDefault", {"p.tif"}, {1}, {}, 0, ""},
        InfoFramesRow{"First", {"--frames", "first", "p.tif"}, {1}, {1}, 0, ""},
        InfoFramesRow{"Second", {"--frames", "2", "p.tif"}, {2}, {2}, 0, ""},
        InfoFramesRow{"All", {"--frames", "all", "p.tif"}, {1, 2, 3}, {1, 2, 3}, 0, ""},
        InfoFramesRow{"AllFromAPipe", {"--frames", "all", "-"}, {1, 2, 3}, {1, 2, 3}, 0, ""},
        InfoFramesRow{"AllOfAGif", {"--frames", "all", "a.gif"}, {2, 2, 2}, {1, 2, 3}, 0, ""},
        InfoFramesRow{"HeaderOfTheThird", {"--header", "--frames", "3", "p.tif"}, {3}, {3}, 0, ""},
        InfoFramesRow{"HeaderWithAll", {"--header", "--frames", "all", "p.tif"}, {1}, {1}, 0, ""},
        // The pixel limit holds for each frame, not for all of them together.
        InfoFramesRow{"EveryFrameWithinTheLimit",
                      {"--frames", "all", "--max-pixels", "3", "p.tif"},
                      {1, 2, 3},
                      {1, 2, 3},
                      0,
                      ""},
        InfoFramesRow{"AFrameOverTheLimit",
                      {"--frames", "all", "--max-pixels", "2", "p.tif"},
                      {},
                      {},
                      1,
                      "p.tif: "},
        InfoFramesRow{"APageBeyond",
                      {"--frames", "4", "p.tif"},
                      {},
                      {},
                      1,
                      "p.tif: the file has 3 pages, not a page 4"},
        InfoFramesRow{"TooMuchWorkInAll",
                      {"--frames", "all", "--max-pixels", "1", "many.tif"},
                      {},
                      {},
                      1,
                      "many.tif: the file's 65 frames of 1x1 pixels come to more than 64 times "
                      "the pixel limit (1) in all"}),
    fixtures::CaseNameOfRow{});

TEST(InfoFrames, TextAndCsvSayTheFrame) {
    fixtures::TempFolder dir;
    WriteFrameFixtures(dir);
    const auto second = RunTool(dir.Path(), {"info", "--frames", "2", "p.tif"});
    ASSERT_EQ(second.Status, 0) << second.Err;
    EXPECT_NE(second.Out.find("\nframes           3\nframe            2 of 3\n"), std::string::npos)
        << second.Out;
    const auto plain = RunTool(dir.Path(), {"info", "p.tif"});
    // The space after the word keeps the line "frames", which is there for any file of several
    // pages, from matching.
    EXPECT_EQ(plain.Out.find("\nframe "), std::string::npos) << plain.Out;
    const auto header = RunTool(dir.Path(), {"info", "--header", "--frames", "all", "p.tif"});
    // Only the first page is read in this mode, and the text has to say that the others were not.
    EXPECT_NE(header.Out.find("\nframe            1 of 3 (--header: the others are not read)\n"),
              std::string::npos)
        << header.Out;
    const auto csv = RunTool(dir.Path(), {"info", "--frames", "all", "--csv", "p.tif"});
    ASSERT_EQ(csv.Status, 0) << csv.Err;
    EXPECT_TRUE(csv.Out.starts_with("file,frame,format,width,height,")) << csv.Out;
    // The fields after the name are the frame, the format, the width and the height, so page 3
    // reads 3, TIFF, 3, 1.
    EXPECT_NE(csv.Out.find("\np.tif,3,TIFF,3,1,"), std::string::npos) << csv.Out;
}

// Three 2x1 pages of 4-bit palette pixels: page i (from 0) uses entries 0 and i.
std::string PalettePages() {
    std::vector<tifftest::TiffPage> pages;
    for (std::uint16_t i = 0; i < 3; ++i) {
        tifftest::TiffPage p;
        p.width = 2;
        p.bits = 4;
        p.samplesPerPixel = 1;
        p.photometric = PHOTOMETRIC_PALETTE;
        p.red.assign(16, 0);
        p.green.assign(16, 0);
        p.blue.assign(16, 0);
        // Colour map entries are 16 bits wide. Steps of 4096 spread the 16 reds evenly, and the
        // last, 15 * 4096 = 61440, still fits.
        for (std::uint16_t k = 0; k < 16; ++k) p.red[k] = static_cast<std::uint16_t>(k * 4096);
        // The first page uses entry 0 for both its pixels; the later ones use 0 and their own
        // index once each.
        p.samples = {0, i};
        pages.push_back(p);
    }
    const auto bytes = tifftest::WriteTiff(pages);
    return {bytes.begin(), bytes.end()};
}

// With -o each page's sheet goes beside the first's, and with --palette each page's use of its
// palette: 2, 0, 0 pixels of entries 0 to 2 on the first page, 1, 1, 0 on the second...
TEST(InfoFrames, EachFrameHasItsSheetAndPaletteCounts) {
    fixtures::TempFolder dir;
    WriteFile(dir / "pal.tif", PalettePages());
    const auto run = RunTool(dir.Path(), {"info", "--frames", "all", "--palette", "--json",
                                          "--format", "png", "-o", "out", "pal.tif"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const Json json = ParseJson(run.Out);
    ASSERT_EQ(json.Array.size(), 3u) << run.Out;
    // The first sheet keeps the name it has without --frames, and later ones get their frame
    // number in front so that they do not overwrite it.
    const std::vector<std::string> sheets = {"out/palette.png", "out/frame2-palette.png",
                                             "out/frame3-palette.png"};
    for (std::size_t f = 0; f < 3; ++f) {
        EXPECT_EQ(json.Array[f]["sheet"].String, sheets[f]) << run.Out;
        EXPECT_TRUE(std::filesystem::is_regular_file(dir / sheets[f])) << sheets[f];
        const Json& palette = json.Array[f]["palette"];
        // All 16 entries are listed, used or not, which also makes the indexing below valid.
        ASSERT_EQ(palette.Array.size(), 16u) << run.Out;
        for (std::size_t k = 0; k < 3; ++k) {
            // Worked out per page, entries 0 to 2 count 2, 0, 0 on the first, 1, 1, 0 on the
            // second and 1, 0, 1 on the third.
            const int expected = k == 0 ? (f == 0 ? 2 : 1) : (k == f ? 1 : 0);
            EXPECT_EQ(palette.Array[k]["count"].Number, expected) << f << " " << k;
        }
    }
}

// Every frame of --frames all is described as --frames N describes it alone (another path: the
// frames are walked by the analyses), for pages, composed frames, palettes and alpha.
TEST(InfoFrames, AllDescribesEachFrameAsItAlone) {
    fixtures::TempFolder dir;
    WriteFrameFixtures(dir);
    WriteFile(dir / "pal.tif", PalettePages());
    codectest::PngFixture rgba = codectest::MakePngFixture(2, 1, PNG_COLOR_TYPE_RGBA, 8);
    // A fully transparent black pixel and a half transparent red one, to bring alpha into the
    // comparison.
    rgba.samples = {0, 0, 0, 0, 255, 0, 0, 128};
    const auto png = codectest::EncodePng(rgba);
    WriteFile(dir / "rgba.png", std::string(png.begin(), png.end()));
    // Each line without its "frame", which --frames 1 of a file of one frame does not give.
    const auto lines = [&dir](const std::vector<std::string>& args) {
        const auto run = RunTool(dir.Path(), args);
        EXPECT_EQ(run.Status, 0) << run.Err;
        std::string out = run.Out;
        // The search text closes its quote right after "frame", so "frames" is left in and still
        // compared.
        for (auto at = out.find(",\"frame\":"); at != std::string::npos;
             at = out.find(",\"frame\":")) {
            // Cuts from the comma before the field up to the next comma or closing brace. The
            // search starts at at + 1 because the field's own leading comma would otherwise end it
            // at once.
            out.erase(at, out.find_first_of(",}", at + 1) - at);
        }
        return out;
    };
    for (const auto& [file, frames] : std::vector<std::pair<std::string, int>>{
             {"p.tif", 3}, {"a.gif", 3}, {"pal.tif", 3}, {"rgba.png", 1}}) {
        SCOPED_TRACE(file);
        std::string alone;
        for (int n = 1; n <= frames; ++n) {
            // NDJSON has one record a line and nothing around them, so the single runs joined in
            // order must equal the output for all frames.
            alone += lines({"info", "--ndjson", "--frames", std::to_string(n), file});
        }
        EXPECT_EQ(lines({"info", "--ndjson", "--frames", "all", file}), alone);
    }
}

// The report has an entry per frame analysed, named by its frame, each with its own files and
// records; with --frames all report.csv has the column "frame".
struct ReportFramesRow {
    // The three lists run in parallel, one element for each entry expected in the report.
    const char* name;
    std::vector<std::string> args;   // after "report -o out"
    std::vector<std::string> shown;  // the entries' names on the page
    std::vector<int> widths;
    std::vector<int> colors;
};

// The mode rows run under the prefix Modes; the plain ReportFrames test at the end stands on its
// own.
class ReportFrames : public ::testing::TestWithParam<ReportFramesRow> {};

TEST_P(ReportFrames, HasAnEntryPerFrameAnalysed) {
    const ReportFramesRow& row = GetParam();
    fixtures::TempFolder dir;
    WriteFrameFixtures(dir);
    std::vector<std::string> args = {"report", "-o", "out"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const auto run = RunOn(dir, args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    const bool all = std::find(row.args.begin(), row.args.end(), "all") != row.args.end();
    const std::string file = row.args.back();
    // The folder takes the file's name without its extension, p for p.tif, and a picture from the
    // pipe goes to "stdin".
    const std::string folder = file == "-" ? "stdin" : std::filesystem::path(file).stem().string();
    const Json report = ParseJson(ReadFile(dir / "out/report.json"));
    // Has to hold before the loop, which indexes the report by the positions in row.shown.
    ASSERT_EQ(report.Array.size(), row.shown.size());
    const std::string sections = ReadFile(dir / "out/report-data/pictures-1.js");
    const std::string page = ReadFile(dir / "out/index.html");
    const std::string csv = ReadFile(dir / "out/report.csv");
    // The frame column is there with "all" and absent otherwise, so a report of a single frame
    // keeps the usual columns.
    EXPECT_EQ(csv.starts_with("file,frame,format,"), all) << csv;
    for (std::size_t f = 0; f < row.shown.size(); ++f) {
        SCOPED_TRACE(f);
        const Json& e = report.Array[f];
        // With "all" the number follows from the position. For a single frame it is read from the
        // record, and the shown name, such as "p.tif [frame 3 of 3]", ties it to the page asked
        // for.
        const int frame = all ? static_cast<int>(f) + 1 : static_cast<int>(e["frame"].Number);
        EXPECT_EQ(e["frame"].Number, frame);
        EXPECT_EQ(e["frames"].Number, 3);
        EXPECT_EQ(e["info"]["width"].Number, row.widths[f]);
        EXPECT_EQ(e["histogram"]["frame"].Number, frame);
        EXPECT_EQ(e["colors"]["colors"].Number, row.colors[f]);
        // Every frame after the first of all has its files under its own names.
        const std::string prefix = all && f > 0 ? "frame" + std::to_string(f + 1) + "-" : "";
        EXPECT_EQ(e["histogram"]["charts"]["red"].String, folder + "/" + prefix + "red.png");
        for (const char* name : {"thumb.png", "bright.png", "analysis.json"}) {
            EXPECT_TRUE(std::filesystem::is_regular_file(dir / "out" / folder / (prefix + name)))
                << prefix + name;
        }
        // The quotes make it match the whole name as the data gives it, not a part of a longer
        // text.
        EXPECT_NE(sections.find("\"" + row.shown[f] + "\""), std::string::npos) << sections;
        EXPECT_NE(page.find("\"" + row.shown[f] + "\""), std::string::npos);
        if (all) {
            EXPECT_NE(csv.find("\n" + file + "," + std::to_string(frame) + ","), std::string::npos)
                << csv;
        }
    }
    // The page's table finds the thumbnails of frames after the first by their prefix.
    EXPECT_EQ(page.find("\"prefix\":[\"\",\"frame2-\",\"frame3-\"]") != std::string::npos,
              all && row.shown.size() == 3)
        << page.substr(page.find("report-table"), 600);
}

// The pipe row differs from the file row only in the name shown, "-". For the GIF the colour
// counts 1, 2, 1 tell its frames apart, since their widths are equal.
INSTANTIATE_TEST_SUITE_P(
    Modes, ReportFrames,
    ::testing::Values(
        ReportFramesRow{"FirstByDefault", {"p.tif"}, {"p.tif [frame 1 of 3]"}, {1}, {1}},
        ReportFramesRow{"Third", {"--frames", "3", "p.tif"}, {"p.tif [frame 3 of 3]"}, {3}, {3}},
        ReportFramesRow{"All",
                        {"--frames", "all", "p.tif"},
                        {"p.tif [frame 1 of 3]", "p.tif [frame 2 of 3]", "p.tif [frame 3 of 3]"},
                        {1, 2, 3},
                        {1, 2, 3}},
        ReportFramesRow{"AllFromAPipe",
                        {"--frames", "all", "-"},
                        {"- [frame 1 of 3]", "- [frame 2 of 3]", "- [frame 3 of 3]"},
                        {1, 2, 3},
                        {1, 2, 3}},
        ReportFramesRow{"AllOfAGif",
                        {"--frames", "all", "a.gif"},
                        {"a.gif [frame 1 of 3]", "a.gif [frame 2 of 3]", "a.gif [frame 3 of 3]"},
                        {2, 2, 2},
                        {1, 2, 1}}),
    fixtures::CaseNameOfRow{});

// Its records on standard output say the frame too, and a frame over the pixel limit fails the
// file whatever the frames before it.
TEST(ReportFrames, RecordsSayTheFrameAndTheLimitHoldsPerFrame) {
    fixtures::TempFolder dir;
    WriteFrameFixtures(dir);
    const auto run = RunTool(dir.Path(), {"report", "--frames", "all", "--csv", "-o", "out",
                                          "--max-pixels", "3", "p.tif"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // Three records name the same folder, as the frames differ in their file names and not in
    // where they go.
    EXPECT_EQ(run.Out, "file,frame,folder,error\np.tif,1,out/p,\np.tif,2,out/p,\np.tif,3,out/p,\n");
    // The first two pages have 1 and 2 pixels and keep within the limit; the third has 3 and fails
    // the file.
    const auto over = RunTool(
        dir.Path(), {"report", "--frames", "all", "-o", "over", "--max-pixels", "2", "p.tif"});
    EXPECT_EQ(over.Status, 1);
    EXPECT_NE(over.Err.find("p.tif: "), std::string::npos) << over.Err;
    // The report is written in spite of the failure and carries the error, so a failed file does
    // not simply drop out of it.
    EXPECT_NE(ReadFile(dir / "over/report.json").find("\"error\""), std::string::npos);
}

}  // namespace
}  // namespace hgm_test
