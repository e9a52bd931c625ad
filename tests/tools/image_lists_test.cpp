// Where the images come from: arguments, --files-from FILE or standard input, one a line or
// NUL-separated with --null, and "-" as an image that is standard input itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "fault_fixtures.h"
#include "image_fixtures.h"
#include "mini_json.h"
#include "tool_runner.h"

namespace hgm_test {
namespace {

class ImageLists : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "sub dir");
        WritePngFixture(dir_ / "a.png", PngKind::Rgb8);
        WriteJpegFixture(dir_ / "sub dir/b.jpg", true);
        WriteBmpFixture(dir_ / "c.bmp", vcl::pf1bit);
    }
    fixtures::TempFolder dir_;
};

// Every way of giving the same three names, each with the arguments that come first.
TEST_F(ImageLists, ListsInFilesAndOnStandardInputGiveTheSameRecords) {
    const std::string expected = "2\tc.bmp\n2\ta.png\n1\tsub dir/b.jpg\n";
    WriteFile(dir_ / "lines.txt", "a.png\n\nsub dir/b.jpg\r\n");
    WriteFile(dir_ / "nul.txt", std::string("a.png\0sub dir/b.jpg\0", 20));
    struct Row {
        std::vector<std::string> args;
        std::string stdinFile;
    };
    const Row rows[] = {
        {{"c.bmp", "a.png", "sub dir/b.jpg"}, ""},
        {{"c.bmp", "--files-from", "lines.txt"}, ""},
        {{"c.bmp", "--files-from", "-"}, "lines.txt"},
        {{"c.bmp", "--files-from", "nul.txt", "--null"}, ""},
        {{"c.bmp", "--files-from=-", "-0", "-j", "2"}, "nul.txt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args[2]);
        std::vector<std::string> args{"colors"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const auto run = RunTool(dir_.Path(), args, "", row.stdinFile);
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out, expected);
    }
    // Through a pipe, as `find -print0 | hgm colors --files-from - --null` gives it.
    const auto piped = RunToolPiped(dir_.Path(), {"colors", "c.bmp", "--files-from", "-", "--null"},
                                    ReadFile(dir_ / "nul.txt"));
    EXPECT_EQ(piped.Out, expected);
}

TEST_F(ImageLists, ANewlineListKeepsNamesWithSpacesAndANulListNamesWithNewlines) {
    WritePngFixture(dir_ / "line\nbreak.png", PngKind::Rgb8);
    WriteFile(dir_ / "nul.txt", std::string("line\nbreak.png\0", 15));
    const auto run = RunTool(dir_.Path(), {"colors", "--json", "--files-from", "nul.txt", "-0"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ParseOnlyRecord(run.Out)["file"].String, "line\nbreak.png");
}

TEST_F(ImageLists, AListThatCannotBeReadIsAFileError) {
    std::filesystem::create_directory(dir_ / "folder.txt");
    const struct {
        const char* list;
        const char* message;
    } rows[] = {
        {"none.txt", "hgm: none.txt: cannot open: No such file or directory\n"},
        {"folder.txt", "hgm: folder.txt: cannot read: Is a directory\n"},
    };
    for (const auto& row : rows) {
        const auto run = RunTool(dir_.Path(), {"colors", "a.png", "--files-from", row.list});
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err, row.message);
        EXPECT_EQ(run.Out, "") << "nothing is done without the whole list";
    }
}

// "-" reads the picture from standard input, a file redirected or a pipe, for every command.
TEST_F(ImageLists, StandardInputIsAnImageForEveryCommand) {
    const std::string bytes = ReadFile(dir_ / "a.png");
    for (const bool piped : {false, true}) {
        SCOPED_TRACE(piped ? "pipe" : "file");
        const auto run = [&](const std::vector<std::string>& args) {
            return piped ? RunToolPiped(dir_.Path(), args, bytes)
                         : RunTool(dir_.Path(), args, "", "a.png");
        };
        const auto colors = run({"colors", "c.bmp", "-", "--top", "1"});
        EXPECT_EQ(colors.Status, 0) << colors.Err;
        EXPECT_EQ(colors.Out, "2\tc.bmp\n12\t#000000\t50.00%\n2\t-\n12\t#1E3246\t50.00%\n");

        const auto info = run({"info", "-", "--json"});
        const Json record = ParseOnlyRecord(info.Out);
        EXPECT_EQ(record["file"].String, "-");
        EXPECT_EQ(record["format"].String, "PNG");
        EXPECT_EQ(record["file_bytes"].Number, static_cast<double>(bytes.size()));

        const auto histogram = run({"histogram", "-", "-o", "charts", "--json"});
        EXPECT_EQ(ParseOnlyRecord(histogram.Out)["charts"]["red"].String, "charts/red.bmp");

        const auto report = run({"report", "a.png", "-", "-o", "rep", "--json"});
        const Json entries = ParseJson(report.Out);
        EXPECT_EQ(entries.Array[1]["file"].String, "-");
        EXPECT_EQ(entries.Array[1]["folder"].String, "rep/stdin");
        EXPECT_TRUE(std::filesystem::exists(dir_ / "rep/stdin/red.png"));
        std::filesystem::remove_all(dir_ / "rep");
        std::filesystem::remove_all(dir_ / "charts");
    }
}

// Standard input is held whole while its picture is analysed, so it counts against the memory
// budget: a stream longer than the budget is refused once the budget is read, not stored.
// A pipe is read only as far as the decoder reads it, and never past the budget: a BMP (read whole,
// for its size) of 9 MiB is refused under 8M, a PNG of the same length whose picture ends early is
// analysed without reading its tail, and one whose data runs past the budget is refused.
TEST_F(ImageLists, StandardInputIsBoundedByTheMemoryBudget) {
    WriteRgbBmp(dir_ / "big.bmp", 1800, 1750, [](int x, int y) {
        return static_cast<std::uint32_t>((x & 1) ? 0xFF0000 : (y & 1) ? 0x00FF00 : 0x0000FF);
    });
    std::string tail = ReadFile(dir_ / "a.png");
    tail.resize(std::size_t{9} << 20, '\0');              // the picture, then trailing bytes
    WriteSizedPng(dir_ / "noise.png", 4000, 2400, true);  // about 9 MiB of IDAT
    const std::string tooLong =
        "hgm: -: standard input holds more than 8388608 bytes, more than this reader takes\n";
    struct Row {
        const char* what;
        std::string input;
        const char* budget;
        int status;
        std::string err;
    };
    const Row rows[] = {
        {"a BMP over the budget", ReadFile(dir_ / "big.bmp"), "8M", 1, tooLong},
        {"the same within it", ReadFile(dir_ / "big.bmp"), "16M", 0, ""},
        {"a PNG with a tail past the budget", tail, "8M", 0, ""},
        {"a PNG whose data runs past the budget", ReadFile(dir_ / "noise.png"), "8M", 1, tooLong},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto run =
            RunToolPiped(dir_.Path(), {"colors", "-", "--max-memory", row.budget}, row.input);
        EXPECT_EQ(run.Status, row.status) << run.Err;
        EXPECT_EQ(run.Err, row.err);
    }
}

// A stream that is no picture is refused from its first bytes, not read up to the budget first.
TEST_F(ImageLists, StandardInputThatIsNoPictureIsRefusedFromItsHead) {
    const std::string junk(std::size_t{24} << 20, 'x');
    const auto run = RunToolPiped(dir_.Path(), {"info", "-", "--max-memory", "8M"}, junk);
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Err.starts_with("hgm: -: not a picture file of a known kind")) << run.Err;
    const auto shorter = RunToolPiped(dir_.Path(), {"colors", "-"}, "BM");
    EXPECT_EQ(shorter.Status, 1);
    EXPECT_TRUE(shorter.Err.starts_with("hgm: -: ")) << shorter.Err;
}

TEST_F(ImageLists, StandardInputThatIsNoPictureIsNamedDash) {
    WriteFile(dir_ / "junk", "not a picture at all");
    const auto run = RunTool(dir_.Path(), {"colors", "-"}, "", "junk");
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Err.starts_with("hgm: -: ")) << run.Err;
    const auto empty = RunTool(dir_.Path(), {"info", "-"});
    EXPECT_EQ(empty.Status, 1);
    EXPECT_TRUE(empty.Err.starts_with("hgm: -: ")) << empty.Err;
}

}  // namespace
}  // namespace hgm_test
