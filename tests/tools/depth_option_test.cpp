// --depth 16, end to end: a deeper picture's stored samples counted at 2^bits levels in every
// output, pictures of 8 bits unchanged but for the levels they state, exact distinct colours of
// the stored samples, and the refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "case_name.h"
#include "codec_fixtures.h"
#include "heif_fixtures.h"
#include "mini_json.h"
#include "pnm_fixtures.h"
#include "temp_folder.h"
#include "tiff_fixtures.h"
#include "tool_runner.h"

namespace hgm_test {
namespace {

void Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // Built from the iterator range, the string keeps zero bytes, which binary pictures are full
    // of.
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// Two 16-bit pixels, (1000, 1000, 1000) and (1001, 2000, 65535): the first two round to the
// same 8-bit grey (4, 4, 4) and the second's red is 1001.
std::vector<std::uint8_t> TwoPixelPng16() {
    auto f = codectest::MakePngFixture(2, 1, PNG_COLOR_TYPE_RGB, 16);
    // Samples run pixel by pixel as red, green, blue. The last one, 65535, puts a count in the
    // very last of the 65536 levels.
    f.samples = {1000, 1000, 1000, 1001, 2000, 65535};
    return codectest::EncodePng(f);
}

// A row pairs a picture builder with the answers expected of it. The file name must keep the stem
// "in", because the report test reads its results from the folder deep/in. The numbers are doubles
// so that they compare directly with parsed JSON numbers.
struct DeepFile {
    std::string name;
    std::string file;
    std::vector<std::uint8_t> (*make)();
    double levels;
    // A red level and its count, and the brightness level of the last pixel.
    double red;
    // The red level has to be the highest one in the picture: the tests also expect it as the
    // maximum in the statistics and on the report's page.
    double redCount;
    double bright;
    double brightCount;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of a dump of the struct's bytes.
void PrintTo(const DeepFile& row, std::ostream* out) {
    *out << row.name;
}

std::vector<std::uint8_t> TwoPixelTiff16() {
    tifftest::TiffPage page;
    page.width = 2;
    page.bits = 16;
    // The same samples as the 16-bit PNG, so both rows of the table expect the same numbers and
    // differ only in the reader used.
    page.samples = {1000, 1000, 1000, 1001, 2000, 65535};
    return tifftest::WriteTiff(page);
}

// 8x8 pixels of (1000, 500, 1023), 10 bits, coded losslessly.
std::vector<std::uint8_t> Heif10() {
    codectest::HeifFixture f;
    codectest::HeifPicture picture;
    picture.width = picture.height = 8;
    picture.bits = 10;
    // All 64 pixels are alike, so the one level used in each channel holds a count of 64. Blue
    // sits at 1023, the top of the 10-bit range.
    for (int i = 0; i < 64; ++i) picture.samples.insert(picture.samples.end(), {1000, 500, 1023});
    f.pictures = {picture};
    return codectest::EncodeHeif(f);
}

// Levels are 2 to the power of the bits, and brightness is the integer mean of the three samples:
// (1001 + 2000 + 65535) / 3 gives 22845, the fraction dropped before the value becomes a double.
// The HEIF row gives 2523 / 3 = 841.
const DeepFile kDeepFiles[] = {
    {
        "PNG 16-bit",
        "in.png",
        TwoPixelPng16,
        65536,
        1001,
        1,
        (1001 + 2000 + 65535) / 3,
        1,
    },
    {"TIFF 16-bit", "in.tif", TwoPixelTiff16, 65536, 1001, 1, (1001 + 2000 + 65535) / 3, 1},
    {"HEIF 10-bit", "in.heic", Heif10, 1024, 1000, 64, (1000 + 500 + 1023) / 3, 64},
    // maxval 1000: 10 bits, 1024 levels; grey is R = G = B.
    {"PGM maxval 1000", "in.pgm",
     [] {
         // The sample equal to maxval is expected at level 1000, not stretched to 1023: the scale
         // has 1024 levels, but stored values stay as they are.
         return pnmtest::Pnm(5, 3, 1, 1000, {0, 999, 1000});
     },
     1024, 1000, 1, 1000, 1},
    {"PNG 8-bit", "in.png",
     [] {
         auto f = codectest::MakePngFixture(2, 1, PNG_COLOR_TYPE_RGB, 8);
         // Both pixels have red 4, hence a count of 2 there, and the second has brightness 267 / 3
         // = 89. Even with --depth 16 an 8-bit picture is counted at 256 levels.
         f.samples = {4, 4, 4, 4, 8, 255};
         return codectest::EncodePng(f);
     },
     256, 4, 2, (4 + 8 + 255) / 3, 1},
};

// Carries the parameter for the TEST_P cases, which run as the suite Files/DepthOption. The plain
// TEST cases of the same name form a separate suite, DepthOption, and run once.
class DepthOption : public ::testing::TestWithParam<DeepFile> {};

TEST_P(DepthOption, CountsTheStoredLevelsInJsonAndCsv) {
    const DeepFile& row = GetParam();
    fixtures::TempFolder dir;
    Write(dir / row.file, row.make());
    const auto run = RunTool(dir.Path(), {"histogram", row.file, "--depth", "16", "--json"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const Json json = ParseOnlyRecord(run.Out);
    EXPECT_EQ(json["levels"].Number, row.levels);
    // The note belongs to pictures whose reader hands over fewer bits than the file stores; each
    // row here is counted at its full depth.
    EXPECT_FALSE(json.Has("depth_note"));
    for (const char* channel : {"red", "green", "blue", "bright"}) {
        EXPECT_EQ(json[channel].Array.size(), static_cast<std::size_t>(row.levels)) << channel;
    }
    EXPECT_EQ(json["red"].Array[static_cast<std::size_t>(row.red)].Number, row.redCount);
    EXPECT_EQ(json["bright"].Array[static_cast<std::size_t>(row.bright)].Number, row.brightCount);
    EXPECT_EQ(json["stats"]["red"]["max"].Number, row.red);

    const auto csv = RunTool(dir.Path(), {"histogram", row.file, "--depth", "16", "--csv"});
    ASSERT_EQ(csv.Status, 0) << csv.Err;
    std::size_t lines = 0;
    for (const char c : csv.Out) lines += c == '\n' ? 1 : 0;
    // One line per level and the header: 65537 lines for a 16-bit picture, 257 for an 8-bit one.
    EXPECT_EQ(lines, static_cast<std::size_t>(row.levels) + 1);
    EXPECT_EQ(csv.Out.substr(0, csv.Out.find('\n')),
              "file,level,red,green,blue,bright,levels,error");
    // A data row ends with the level count and an empty error field, as in ",65536," before the
    // newline.
    EXPECT_NE(csv.Out.find("," + std::to_string(static_cast<int>(row.levels)) + ",\n"),
              std::string::npos);

    const auto text = RunTool(dir.Path(), {"histogram", row.file, "--depth", "16"});
    EXPECT_NE(text.Out.find("levels: " + std::to_string(static_cast<int>(row.levels))),
              std::string::npos)
        << text.Out;
}

// The report test further down uses this instantiation too, since GoogleTest joins cases and
// parameters at run time and their order in the source does not matter.
INSTANTIATE_TEST_SUITE_P(Files, DepthOption, ::testing::ValuesIn(kDeepFiles),
                         fixtures::CaseNameOfRow{});

// Two values equal in kind and content, objects key by key.
bool SameJson(const Json& a, const Json& b) {
    // The array sizes are compared here first, which keeps the indexing below within b. Numbers
    // must match exactly, with no tolerance, as both sides are expected to print the same value.
    if (a.Kind != b.Kind || a.Bool != b.Bool || a.Number != b.Number || a.String != b.String ||
        a.Array.size() != b.Array.size() || a.Object.size() != b.Object.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.Array.size(); ++i) {
        if (!SameJson(a.Array[i], b.Array[i])) return false;
    }
    // With equal sizes and distinct keys, finding each key of a in b is enough: a key that only b
    // holds would leave one of a's missing.
    for (const auto& [key, value] : a.Object) {
        if (!b.Has(key) || !SameJson(value, b[key])) return false;
    }
    return true;
}

// The report's records of each picture are histogram's, levels and statistics on the stored
// scale; its page states the levels and shows those statistics; its bitmap charts stay 8-bit.
TEST_P(DepthOption, TheReportGivesTheHistogramRecordsOfTheStoredLevels) {
    const DeepFile& row = GetParam();
    fixtures::TempFolder dir;
    Write(dir / row.file, row.make());
    // The histogram command's own record serves as the reference, so the report is checked against
    // the other command and not against numbers repeated here.
    const auto histogram = RunTool(dir.Path(), {"histogram", row.file, "--depth", "16", "--json"});
    ASSERT_EQ(histogram.Status, 0) << histogram.Err;
    const Json expected = ParseOnlyRecord(histogram.Out);
    const auto run = RunTool(dir.Path(), {"report", row.file, "-o", "deep", "--depth", "16"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // A second report without the option supplies the 8-bit charts that the last loop compares
    // with.
    ASSERT_EQ(RunTool(dir.Path(), {"report", row.file, "-o", "plain"}).Status, 0);

    const Json report = ParseOnlyRecord(ReadFile(dir / "deep/report.json"));
    const Json& record = report["histogram"];
    const Json analysis = ParseJson(ReadFile(dir / "deep/in/analysis.json"));
    for (const char* key : {"levels", "red", "green", "blue", "bright", "stats", "pixels"}) {
        EXPECT_TRUE(SameJson(record[key], expected[key])) << key;
    }
    // The analysis file is checked for the levels and the four channels only; statistics and the
    // pixel count are compared in the report's record above.
    for (const char* key : {"levels", "red", "green", "blue", "bright"}) {
        EXPECT_TRUE(SameJson(analysis[key], expected[key])) << key;
    }
    const std::string levels = std::to_string(static_cast<int>(row.levels));
    const std::string csv = ReadFile(dir / "deep/report.csv");
    EXPECT_TRUE(csv.starts_with(
        "file,format,width,height,file_bytes,colors,mean_bright,palette_entries,error,"
        "file_name_bytes,levels\n"))
        << csv;
    char mean[32];
    // The commas on both sides make it match a whole field. For the PGM row the greys 0, 999 and
    // 1000 have the mean 666.33, a value on the stored scale.
    std::snprintf(mean, sizeof mean, ",%.2f,", expected["stats"]["bright"]["mean"].Number);
    EXPECT_NE(csv.find(mean), std::string::npos) << csv;
    EXPECT_TRUE(csv.ends_with("," + levels + "\n")) << csv;

    // The section: facts, then statistics (each channel's min, max...), then "levels" last.
    const std::string sections = ReadFile(dir / "deep/report-data/pictures-1.js");
    const std::string start = "hgmReportSections(0, ";
    // The data file is a script that calls a function, so the call around the JSON must be exactly
    // this before it can be cut away: the start text in front and the three characters ");" and
    // newline behind.
    ASSERT_TRUE(sections.starts_with(start) && sections.ends_with(");\n")) << sections;
    const Json section =
        ParseOnlyRecord(sections.substr(start.size(), sections.size() - start.size() - 3));
    // Stops the test on a different layout, since the next lines index entries 8 and 6 directly.
    ASSERT_EQ(section.Array.size(), 9u);
    EXPECT_EQ(section.Array[8]["levels"].String, levels + " levels");
    // Entry 6 holds the statistics, its first row is red, and the second cell of that row is the
    // maximum, after the minimum.
    EXPECT_EQ(section.Array[6].Array[0].Array[1].String, std::to_string(static_cast<int>(row.red)))
        << "red's maximum on the stored scale";
    for (const char* chart : {"red.png", "green.png", "blue.png", "bright.png", "thumb.png"}) {
        // Compared byte for byte: the option must leave the bitmap charts and the thumbnail
        // untouched even where the records have 65536 levels.
        EXPECT_EQ(ReadFile(dir / "deep/in" / chart), ReadFile(dir / "plain/in" / chart)) << chart;
    }
}

TEST(DepthOption, LeavesThe8BitRecordAsItWasButForItsLevels) {
    fixtures::TempFolder dir;
    Write(dir / "in.png", TwoPixelPng16());
    const auto plain = RunTool(dir.Path(), {"histogram", "in.png", "--json"});
    const auto deep = RunTool(dir.Path(), {"histogram", "in.png", "--json", "--depth", "8"});
    ASSERT_EQ(plain.Status, 0) << plain.Err;
    EXPECT_EQ(deep.Out, plain.Out);
    EXPECT_FALSE(ParseOnlyRecord(plain.Out).Has("levels"));
    // On 8 bits 1000 and 1001 both come to 4, as 1000 * 255 / 65535 is 3.89, so the two pixels
    // share one red level.
    EXPECT_EQ(ParseOnlyRecord(plain.Out)["red"].Array[4].Number, 2);
}

// --depth 8 is the report without the option, to the byte.
TEST(DepthOption, LeavesTheReportAsItWasWithDepth8) {
    fixtures::TempFolder dir;
    Write(dir / "in.png", TwoPixelPng16());
    ASSERT_EQ(RunTool(dir.Path(), {"report", "in.png", "-o", "plain"}).Status, 0);
    ASSERT_EQ(RunTool(dir.Path(), {"report", "in.png", "-o", "eight", "--depth", "8"}).Status, 0);
    for (const char* file : {"report.json", "report.csv", "index.html", "in/analysis.json",
                             "report-data/pictures-1.js"}) {
        // Paths are relative to each output folder, and the two runs differ only in that folder's
        // name and the option, so nothing in these files may depend on either.
        const std::string plain = ReadFile(dir / "plain" / file);
        EXPECT_EQ(ReadFile(dir / "eight" / file), plain) << file;
        // The page's script names the field; the data carries none.
        if (std::string(file) != "index.html") {
            EXPECT_EQ(plain.find("levels"), std::string::npos) << file;
        }
    }
}

TEST(DepthOption, BitmapChartsStayOf256LevelsAndSvgChartsShowTheStoredOnes) {
    fixtures::TempFolder dir;
    Write(dir / "in.png", TwoPixelPng16());
    ASSERT_EQ(RunTool(dir.Path(), {"histogram", "in.png", "-o", "plain"}).Status, 0);
    ASSERT_EQ(RunTool(dir.Path(), {"histogram", "in.png", "-o", "deep", "--depth", "16"}).Status,
              0);
    for (const char* channel : {"red", "green", "blue", "bright"}) {
        const std::string name = std::string(channel) + ".bmp";
        EXPECT_EQ(ReadFile(dir / "deep" / name), ReadFile(dir / "plain" / name)) << channel;
    }
    const auto svg = RunTool(
        dir.Path(), {"histogram", "in.png", "-o", "svg", "--format", "svg", "--depth", "16"});
    ASSERT_EQ(svg.Status, 0) << svg.Err;
    // The axis title gives the number of levels, 65536, and the label the highest of them, 65535,
    // as counting starts at 0.
    const std::string chart = ReadFile(dir / "svg" / "blue.svg");
    EXPECT_NE(chart.find("level (of 65536)"), std::string::npos);
    EXPECT_NE(chart.find(">65535<"), std::string::npos);
}

TEST(DepthOption, CountsDistinctStoredColoursExactly) {
    fixtures::TempFolder dir;
    Write(dir / "in.png", TwoPixelPng16());
    // Both pixels are 8-bit grey 4 on the red and green sample; their blue differs (4, 255).
    auto f = codectest::MakePngFixture(2, 1, PNG_COLOR_TYPE_RGB, 16);
    // Two greys one stored step apart. At 8 bits both round to 4 and count as one colour; on the
    // stored samples they are two.
    f.samples = {1000, 1000, 1000, 1001, 1001, 1001};
    Write(dir / "twins.png", codectest::EncodePng(f));
    const auto plain = RunTool(dir.Path(), {"colors", "twins.png", "--json"});
    const auto deep = RunTool(dir.Path(), {"colors", "twins.png", "--json", "--depth", "16"});
    ASSERT_EQ(deep.Status, 0) << deep.Err;
    EXPECT_EQ(ParseOnlyRecord(plain.Out)["colors"].Number, 1);
    EXPECT_EQ(ParseOnlyRecord(deep.Out)["colors"].Number, 2);
    EXPECT_EQ(ParseOnlyRecord(deep.Out)["levels"].Number, 65536);
    const auto csv = RunTool(dir.Path(), {"colors", "twins.png", "--csv", "--depth", "16"});
    // The whole output is compared, which fixes the place of the levels column between the count
    // and the error.
    EXPECT_EQ(csv.Out, "file,colors,levels,error\ntwins.png,2,65536,\n");
}

TEST(DepthOption, ADeeperPictureItsReaderGivesAt8BitsSaysSo) {
    fixtures::TempFolder dir;
    // One CMYK pixel with 16-bit samples. The result must own up to the loss: 256 levels in the
    // record and a note saying so, with the run still a success.
    Write(dir / "ink.pam", pnmtest::Pam(1, 1, 4, 65535, "CMYK", {0, 0, 0, 0}));
    const auto run = RunTool(dir.Path(), {"histogram", "ink.pam", "--depth", "16", "--json"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const Json json = ParseOnlyRecord(run.Out);
    EXPECT_EQ(json["levels"].Number, 256);
    EXPECT_EQ(json["red"].Array.size(), 256u);
    EXPECT_NE(json["depth_note"].String.find("counted at 256 levels"), std::string::npos);
}

TEST(DepthOption, TheDeepTablesAreReservedFromTheBudget) {
    fixtures::TempFolder dir;
    auto f = codectest::MakePngFixture(256, 256, PNG_COLOR_TYPE_RGB, 16);
    // Every sample is the same, so the picture has one colour and the memory needed depends on its
    // size and the counting tables, not on its variety.
    f.samples.assign(256 * 256 * 3, 7);
    Write(dir / "in.png", codectest::EncodePng(f));
    // 8-bit counting fits in 5 MiB; the deep counts alone take 2 MiB more.
    const auto plain = RunTool(dir.Path(), {"colors", "in.png", "--max-memory", "5M"});
    // This run has to pass for the next one to mean anything: it shows that the picture itself
    // fits the budget, so the option is what goes over it.
    EXPECT_EQ(plain.Status, 0) << plain.Err;
    const auto deep =
        RunTool(dir.Path(), {"colors", "in.png", "--max-memory", "5M", "--depth", "16"});
    EXPECT_NE(deep.Status, 0);
    EXPECT_NE(deep.Err.find("in.png: "), std::string::npos) << deep.Err;
    EXPECT_NE(deep.Err.find("memory budget"), std::string::npos) << deep.Err;
}

TEST(DepthOption, RefusesWhatItCannotAnswer) {
    fixtures::TempFolder dir;
    Write(dir / "in.png", TwoPixelPng16());
    // The rows cover a depth that is not offered, a missing value, and options that do not go
    // together with depth 16. Each needs at least three arguments, because the failure message
    // prints args[2].
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"histogram", "in.png", "--depth", "12"},
             {"histogram", "in.png", "--depth", "16", "--total"},
             {"colors", "in.png", "--depth", "16", "--top", "3"},
             {"colors", "in.png", "--depth", "16", "--alpha", "channel"},
             {"report", "in.png", "-o", "out", "--depth", "12"},
             {"report", "in.png", "-o", "out", "--depth"},
         }) {
        const auto run = RunTool(dir.Path(), args);
        // Status 2 marks a command line that is refused, unlike status 1 for a file that could not
        // be handled.
        EXPECT_EQ(run.Status, 2) << args[2] << " " << run.Err;
        EXPECT_NE(run.Err.find("--"), std::string::npos) << run.Err;
    }
    // Both report rows name the same output folder, so one check after the loop covers them.
    EXPECT_FALSE(std::filesystem::exists(dir / "out")) << "a refused report writes nothing";
}

}  // namespace
}  // namespace hgm_test
