// Every batch command in every output mode, for one image and for several with one failing: the
// shape of what is printed, the failure on standard error and in the JSON forms, the exit
// status, and no file written unless asked with -o.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <sstream>

#include "image_fixtures.h"
#include "mini_json.h"
#include "tool_runner.h"

namespace hgm_test {
namespace {

// One command with what its output must look like. The tests below run it in each mode, so a new
// command needs only a new entry in Commands().
struct CommandCase {
    const char* name;
    std::vector<std::string> args;  // the command and its options, images follow
    std::string csvHeader;
    std::size_t csvRowsPerImage;
    std::set<std::string> jsonKeys;  // of a successful record
    bool writesFiles;                // the report always has its -o
};

// GoogleTest finds this through the argument's namespace and prints the name for a failing
// parameter, so it must stay in the same namespace as CommandCase.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

// Key sets are compared for equality, so a key added to the tool's output fails the tests just as
// a lost one does.
const std::set<std::string> kHistogramKeys = {"file",  "width", "height", "pixels", "red",
                                              "green", "blue",  "bright", "stats"};
const std::set<std::string> kStatsKeys = {"min", "max",     "mean", "stddev",    "median",
                                          "p1",  "p5",      "p25",  "p75",       "p95",
                                          "p99", "entropy", "peak", "peak_level"};
const std::set<std::string> kInfoKeys = {"file",
                                         "format",
                                         "file_bytes",
                                         "width",
                                         "height",
                                         "color_type",
                                         "bits_per_sample",
                                         "alpha",
                                         "transparent_index",
                                         "icc",
                                         "frames",
                                         "palette_entries",
                                         "texts",
                                         "sheet"};

// The row counts follow from the fixtures: histogram prints one row for each of the 256 levels,
// and colors --top 5 prints only 2, because the pictures have just two colours to rank.
std::vector<CommandCase> Commands() {
    return {
        {"histogram",
         {"histogram"},
         "file,level,red,green,blue,bright,error",
         256,
         kHistogramKeys,
         false},
        {"info",
         {"info"},
         "file,format,width,height,file_bytes,color_type,bits_per_sample,alpha,palette_entries,"
         "error",
         1,
         kInfoKeys,
         false},
        {"colors", {"colors"}, "file,colors,error", 1, {"file", "colors"}, false},
        {"colors_top",
         {"colors", "--top", "5"},
         "file,rank,color,count,share,error",
         2,
         {"file", "colors", "top"},
         false},
        {"report", {"report", "-o", "rep"}, "file,folder,error", 1, {"file", "folder"}, true},
    };
}

// A field as CSV writes it: quoted when it holds a comma, a quote or a line end.
std::string CsvText(const std::string& text) {
    // Quotes inside a quoted field are doubled, so a,"b" becomes "a,""b""". Other text is returned
    // unchanged.
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (const char ch : text) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return out + "\"";
}

// The line end that closes the text adds no empty line: "x\n" gives one line, and an empty text
// gives none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A record the tool printed for a.png or b.png, which hold two colours each, in 6x4 pixels.
void ExpectRecord(const CommandCase& c, const Json& record, const std::string& file) {
    // A missing key makes operator[] throw, which GoogleTest reports as a failure of the test.
    EXPECT_EQ(record["file"].String, file);
    std::set<std::string> keys;
    for (const auto& [key, value] : record.Object) keys.insert(key);
    EXPECT_EQ(keys, c.jsonKeys);
    // The expected keys also decide which values are checked, so one function serves the records
    // of all commands.
    if (c.jsonKeys.count("stats")) {
        for (const char* channel : {"red", "green", "blue", "bright"}) {
            std::set<std::string> statKeys;
            for (const auto& [key, value] : record["stats"][channel].Object) {
                statKeys.insert(key);
                // A null or a string in place of a statistic fails here.
                EXPECT_EQ(value.Kind, Json::Type::Number) << key;
            }
            EXPECT_EQ(statKeys, kStatsKeys);
        }
        EXPECT_EQ(record["pixels"].Number, 24);
    }
    if (c.jsonKeys.count("colors")) {
        // The total number of colours, also when --top adds its list.
        EXPECT_EQ(record["colors"].Number, 2);
    }
    if (c.jsonKeys.count("file_bytes")) {
        EXPECT_EQ(record["file_bytes"].Kind, Json::Type::Number);
        EXPECT_EQ(record["width"].Kind, Json::Type::Number);
    }
}

// The folder listing expected after a run. The names are sorted because the vectors are compared
// in order, and an empty name adds nothing.
std::vector<std::string> Plus(std::vector<std::string> names, const std::string& name) {
    if (!name.empty()) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

class OutputModes : public testing::TestWithParam<CommandCase> {};

TEST_P(OutputModes, OneImage) {
    const CommandCase& c = GetParam();
    fixtures::TempFolder dir;
    WritePngFixture(dir / "a.png", PngKind::Rgb8);
    // Taken once, before any run. The runs share the folder, and the report's rep stays there from
    // the first run on, so comparing with this listing holds for the later ones too.
    const auto before = FolderEntries(dir.Path());
    // Runs the command in one mode, with "" for plain text, and checks what holds in all modes:
    // status 0, nothing on standard error, no unexpected file. It uses EXPECT because an ASSERT
    // cannot return from a function that has a result.
    const auto run = [&](const char* mode) {
        auto args = c.args;
        if (mode[0] != '\0') args.push_back(mode);
        args.push_back("a.png");
        const auto result = RunTool(dir.Path(), args);
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_EQ(result.Err, "");
        EXPECT_EQ(FolderEntries(dir.Path()), Plus(before, c.writesFiles ? "rep" : ""))
            << "no file without -o";
        return result;
    };

    const auto text = run("");
    // The report prints the path of the page it wrote, the other commands the image's name.
    // Converting to std::string makes this a comparison of text and not of pointers.
    EXPECT_NE(text.Out.find(c.name == std::string("report") ? "rep/index.html" : "a.png"),
              std::string::npos)
        << text.Out;

    const auto json = run("--json");
    ExpectRecord(c, ParseOnlyRecord(json.Out), "a.png");  // an array, even of one

    const auto ndjson = run("--ndjson");
    ASSERT_EQ(Lines(ndjson.Out).size(), 1u) << ndjson.Out;
    // Ties the two JSON forms together byte for byte, from two separate runs.
    EXPECT_EQ("[\n" + ndjson.Out + "]\n", json.Out) << "one record: its line, in an array of one";

    const auto csv = Lines(run("--csv").Out);
    // The header and the image's rows: 257 lines for histogram, 3 for colors --top 5.
    ASSERT_EQ(csv.size(), 1 + c.csvRowsPerImage);
    EXPECT_EQ(csv[0], c.csvHeader);
    for (std::size_t i = 1; i < csv.size(); ++i) EXPECT_TRUE(csv[i].starts_with("a.png,"));

    EXPECT_EQ(run("--quiet").Out, "");
}

// The broken image stands between two good ones and three jobs run at once, so the test also shows
// that results come out in the order of the arguments and that a failure does not stop the image
// after it.
TEST_P(OutputModes, SeveralImagesWithOneFailing) {
    const CommandCase& c = GetParam();
    fixtures::TempFolder dir;
    WritePngFixture(dir / "a.png", PngKind::Rgb8);
    WriteTruncatedPng(dir / "cut.png");
    WritePngFixture(dir / "b.png", PngKind::Palette8);
    const auto before = FolderEntries(dir.Path());
    // Like the one in OneImage, but expects status 1 although two images succeed, and exactly one
    // line on standard error, in each mode including --quiet.
    const auto run = [&](const char* mode) {
        auto args = c.args;
        if (mode[0] != '\0') args.push_back(mode);
        args.insert(args.end(), {"a.png", "cut.png", "b.png", "-j", "3"});
        const auto result = RunTool(dir.Path(), args);
        EXPECT_EQ(result.Status, 1);
        const auto errors = Lines(result.Err);
        EXPECT_EQ(errors.size(), 1u) << result.Err;
        EXPECT_TRUE(result.Err.starts_with("hgm: cut.png: ")) << result.Err;
        EXPECT_EQ(FolderEntries(dir.Path()), Plus(before, c.writesFiles ? "rep" : ""))
            << "no file without -o";
        return result;
    };
    // Cuts the prefix of 14 characters and the final line end off the message, leaving the bare
    // reason that the JSON and CSV forms must repeat.
    const auto reason = [](const RunResult& r) {
        return r.Err.substr(std::string("hgm: cut.png: ").size(),
                            r.Err.size() - std::string("hgm: cut.png: ").size() - 1);
    };

    const auto text = run("");
    // The report is left out because its text names the page and not the images.
    if (c.name != std::string("report")) {
        const auto a = text.Out.find("a.png");
        const auto b = text.Out.find("b.png");
        EXPECT_TRUE(a != std::string::npos && b != std::string::npos && a < b) << text.Out;
        EXPECT_EQ(text.Out.find("cut.png"), std::string::npos) << text.Out;
    }

    const auto json = run("--json");
    const Json array = ParseJson(json.Out);
    ASSERT_EQ(array.Kind, Json::Type::Array);
    // Must hold before the three elements are indexed below.
    ASSERT_EQ(array.Array.size(), 3u);
    ExpectRecord(c, array.Array[0], "a.png");
    // A failed record holds file and error and nothing else.
    EXPECT_EQ(array.Array[1].Object.size(), 2u);
    EXPECT_EQ(array.Array[1]["file"].String, "cut.png");
    EXPECT_EQ(array.Array[1]["error"].String, reason(json));
    ExpectRecord(c, array.Array[2], "b.png");

    const auto ndjson = run("--ndjson");
    const auto lines = Lines(ndjson.Out);
    ASSERT_EQ(lines.size(), 3u) << ndjson.Out;
    // Each line must parse alone, and its file and number of keys must agree with the array
    // element at the same place.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ParseJson(lines[i]).Object.size(), array.Array[i].Object.size());
        EXPECT_EQ(ParseJson(lines[i])["file"].String, array.Array[i]["file"].String);
    }

    // The failed file is a row of its own, in its place, its error in the last column.
    const auto csv = Lines(run("--csv").Out);
    // The header, the rows of two good images and one row for the failure: 1 + 2 * 2 + 1 = 6 for
    // colors --top 5.
    ASSERT_EQ(csv.size(), 1 + 2 * c.csvRowsPerImage + 1);
    EXPECT_EQ(csv[0], c.csvHeader);
    EXPECT_TRUE(csv[1].starts_with("a.png,"));
    // Comes after the header and all rows of a.png, so at index 3 for colors --top 5 and 257 for
    // histogram.
    const std::string& failed = csv[1 + c.csvRowsPerImage];
    const auto columns = std::count(c.csvHeader.begin(), c.csvHeader.end(), ',');
    // As many commas as the header has put the reason in the last column and leave those between
    // empty: for file,colors,error the row is cut.png,,reason. The reason is quoted if it needs to
    // be.
    EXPECT_EQ(failed, "cut.png" + std::string(static_cast<std::size_t>(columns), ',') +
                          CsvText(reason(json)));
    EXPECT_TRUE(csv[1].ends_with(",")) << "an image read has no error";
    EXPECT_TRUE(csv.back().starts_with("b.png,"));

    EXPECT_EQ(run("--quiet").Out, "");
}

// The names become part of the test names, where GoogleTest allows only letters, digits and
// underscores, hence colors_top.
INSTANTIATE_TEST_SUITE_P(Commands, OutputModes, testing::ValuesIn(Commands()),
                         [](const auto& param) { return std::string(param.param.name); });

// Blank lines in the list name no image. Each form must still be complete for a reader: an array
// with no elements, a header with no rows, and for text nothing at all, with status 0.
TEST(OutputModesEdges, AnEmptyListGivesAnEmptyArrayAndAHeader) {
    fixtures::TempFolder dir;
    WriteFile(dir / "list.txt", "\n\n");
    EXPECT_EQ(RunTool(dir.Path(), {"colors", "--files-from", "list.txt", "--json"}).Out, "[]\n");
    EXPECT_EQ(RunTool(dir.Path(), {"colors", "--files-from", "list.txt", "--csv"}).Out,
              "file,colors,error\n");
    const auto text = RunTool(dir.Path(), {"colors", "--files-from", "list.txt"});
    EXPECT_EQ(text.Status, 0);
    EXPECT_EQ(text.Out, "");
}

// The name holds both a comma and quotes, while the count beside it stays unquoted and the empty
// error column still gets its comma.
TEST(OutputModesEdges, CsvQuotesNamesThatNeedIt) {
    fixtures::TempFolder dir;
    WritePngFixture(dir / "a,\"b\".png", PngKind::Rgb8);
    const auto run = RunTool(dir.Path(), {"colors", "--csv", "a,\"b\".png"});
    EXPECT_EQ(run.Out, "file,colors,error\n\"a,\"\"b\"\".png\",2,\n");
}

// The strings searched for span the border between two records, from the end of the first over the
// blank line to the start of the second. The colors command prints one line for each image and
// puts no blank line between them.
TEST(OutputModesEdges, TextRecordsOfSeveralImagesAreSetApart) {
    fixtures::TempFolder dir;
    WritePngFixture(dir / "a.png", PngKind::Rgb8);
    WritePngFixture(dir / "b.png", PngKind::Rgb8);
    const auto info = RunTool(dir.Path(), {"info", "a.png", "b.png"});
    EXPECT_NE(info.Out.find("sheet            none\n\nfile             b.png\n"), std::string::npos)
        << info.Out;
    const auto histogram = RunTool(dir.Path(), {"histogram", "a.png", "b.png"});
    EXPECT_NE(histogram.Out.find("\n\nb.png: 6x4, 24 pixels\n"), std::string::npos)
        << histogram.Out;
    EXPECT_EQ(RunTool(dir.Path(), {"colors", "a.png", "b.png"}).Out, "2\ta.png\n2\tb.png\n");
}

}  // namespace
}  // namespace hgm_test
