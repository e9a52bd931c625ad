// Files that cannot be read: each command names the file and the fault, exits 1, writes nothing
// for it and leaves earlier outputs alone; outputs that are written replace old files whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "image_fixtures.h"
#include "mini_json.h"
#include "tool_runner.h"

namespace hgm_test {
namespace {

// Each test fills a fresh temporary folder, runs the tool in it, and judges the run by exit
// status, the exact or leading text of stderr, the records on stdout and the folder's listing
// before or after. A table of unreadable inputs is crossed with a table of commands for the
// general rule. The remaining tests take single cases: limits, old outputs, destinations that
// cannot be written, and faults that the JPEG decoder repairs.
struct BadFile {
    const char* Name;
    std::function<void(const std::filesystem::path&)> Make;  // null: the file does not exist
};

const BadFile kBadFiles[] = {
    {"missing.png", nullptr},
    {"cut.png", WriteTruncatedPng},
    {"huge.bmp", [](const auto& p) { WriteLyingBmp(p, 40000, 40000); }},
    {"short.bmp", [](const auto& p) { WriteLyingBmp(p, 2000, 1500); }},
    {"empty.jpg", [](const auto& p) { WriteFile(p, ""); }},
    {"text.png", [](const auto& p) { WriteFile(p, "this is not a picture\n"); }},
    {"folder.png", [](const auto& p) { std::filesystem::create_directory(p); }},
};

TEST(BadInput, EveryCommandNamesTheFileExitsOneAndWritesNothing) {
    // The checks below rely on the shape of these rows: a single word means text output, and
    // "--json" must come second to be taken as an array. The last row has "--top" there, so its
    // output is read as a bare record.
    const std::vector<std::vector<std::string>> commands = {{"histogram"},
                                                            {"histogram", "--json"},
                                                            {"info"},
                                                            {"info", "--json"},
                                                            {"colors"},
                                                            {"colors", "--json"},
                                                            {"colors", "--top", "3", "--ndjson"}};
    for (const auto& bad : kBadFiles) {
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(bad.Name) + " " + command[0] + " " +
                         (command.size() > 1 ? command.back() : ""));
            // A new folder for each pair keeps one command's leftovers out of the next one's
            // listing.
            fixtures::TempFolder dir;
            // An empty std::function tests as false, so nothing is created for missing.png.
            if (bad.Make) bad.Make(dir / bad.Name);
            // Taken after the bad file is made and before the run, so any difference is the tool's
            // doing, including an empty "out" folder.
            const auto before = FolderEntries(dir.Path());
            std::vector<std::string> args = command;
            args.push_back(bad.Name);
            if (command[0] != "colors") args.insert(args.end(), {"-o", "out"});
            const auto run = RunTool(dir.Path(), args);
            EXPECT_EQ(run.Status, 1);
            const std::string prefix = std::string("hgm: ") + bad.Name + ": ";
            EXPECT_TRUE(run.Err.starts_with(prefix)) << run.Err;
            // The extra 1 is the closing newline: a message with the name and no reason would have
            // exactly that size and fail.
            EXPECT_GT(run.Err.size(), prefix.size() + 1) << "a reason follows the name";
            // One newline means one line of message, so a fault is not reported twice.
            EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
            EXPECT_EQ(FolderEntries(dir.Path()), before) << "nothing is written";
            if (command.size() == 1) {
                EXPECT_EQ(run.Out, "");
            } else {
                // The failure is a record too, with the reason stderr gives after the name.
                const bool array = command[1] == "--json";
                const Json record = array ? ParseOnlyRecord(run.Out) : ParseJson(run.Out);
                EXPECT_EQ(record.Object.size(), 2u);
                EXPECT_EQ(record["file"].String, bad.Name);
                // Rebuilds the whole of stderr from the record, so the two reasons must agree to
                // the last character.
                EXPECT_EQ("hgm: " + std::string(bad.Name) + ": " + record["error"].String + "\n",
                          run.Err);
            }
        }
    }
}

TEST(BadInput, TheFaultIsNamedPlainly) {
    struct Row {
        const char* File;
        std::vector<std::string> Extra;
        // Finding one of them anywhere in stderr is enough, which leaves the exact wording free.
        std::vector<const char*> AnyOf;  // the reason mentions one of these
    };
    const Row rows[] = {
        {"missing.png", {}, {"No such file", "not exist", "cannot open"}},
        {"huge.bmp", {}, {"limit", "too large", "exceeds", "pixel data"}},
        {"ok.png", {"--max-pixels", "10"}, {"limit", "too large", "exceeds"}},
    };
    for (const auto& row : rows) {
        fixtures::TempFolder dir;
        WriteLyingBmp(dir / "huge.bmp", 40000, 40000);
        WritePngFixture(dir / "ok.png", PngKind::Rgb8);
        // Both files exist in every row, so missing.png is the only absent one, and ok.png fails
        // through its extra limit of 10 pixels alone.
        std::vector<std::string> args{"colors", row.File};
        args.insert(args.end(), row.Extra.begin(), row.Extra.end());
        const auto run = RunTool(dir.Path(), args);
        EXPECT_EQ(run.Status, 1) << row.File;
        bool found = false;
        for (const char* word : row.AnyOf) found = found || run.Err.find(word) != std::string::npos;
        EXPECT_TRUE(found) << run.Err;
    }
}

// Within the pixel limit it is given, but too large for the histograms' 24-bit working copy (over
// 4 GiB): the histograms are refused with the reason, not delivered as empty charts of no pixels.
TEST(BadInput, APictureTooLargeForItsHistogramsIsRefused) {
    fixtures::TempFolder dir;
    // 65536 x 22000 is 1,441,792,000 pixels, under the 2,147,483,647 allowed below. At 3 bytes
    // each they take 4,325,376,000 bytes, just over the 4,294,967,296 of 4 GiB, while one bit per
    // pixel needs only about 180 million.
    WriteBlankOneBitPng(dir / "vast.png", 65536, 22000);
    const std::vector<std::vector<std::string>> commands = {
        {"histogram", "vast.png", "-o", "out"},
        {"histogram", "vast.png", "-o", "out", "--json"},
        {"report", "vast.png", "-o", "out", "-j", "1"},
    };
    // Copied by value, since the limit is appended to each command.
    for (auto args : commands) {
        SCOPED_TRACE(args[0] + " " + args.back());
        args.insert(args.end(), {"--max-pixels", "2147483647"});
        const auto run = RunTool(dir.Path(), args);
        EXPECT_EQ(run.Status, 1);
        EXPECT_TRUE(run.Err.starts_with("hgm: vast.png: ")) << run.Err;
        EXPECT_NE(run.Err.find("limit"), std::string::npos) << run.Err;
        // A chart drawn from an empty histogram would betray itself by this text in the output.
        EXPECT_EQ(run.Out.find("no pixels"), std::string::npos) << run.Out;
        const auto written = std::filesystem::exists(dir / "out") ? FolderEntries(dir / "out")
                                                                  : std::vector<std::string>{};
        const std::vector<std::string> pageAndData = {"index.html", "report-files.txt",
                                                      "report.csv", "report.json"};
        // The report may still leave its page and data files, but one more entry, such as a chart,
        // breaks the equality. The comparison depends on order: the hyphen sorts before the full
        // stop, so report-files.txt comes first among the report names.
        EXPECT_TRUE(written.empty() || written == pageAndData) << "no chart is written";
        // The folder with the vast picture is shared by the commands, so the outputs must go
        // before the next one is judged.
        std::filesystem::remove_all(dir / "out");
    }
}

TEST(BadInput, EarlierOutputsSurviveAFailureAndAreReplacedWholeOnSuccess) {
    fixtures::TempFolder dir;
    WriteTruncatedPng(dir / "cut.png");
    WritePngFixture(dir / "ok.png", PngKind::Rgb8);
    WritePngFixture(dir / "palette.png", PngKind::Palette8);  // a sheet is written for a palette
    // The first four names are written by histogram and the last by info, so it takes both
    // commands to replace them all.
    const char* outputs[] = {"red.bmp", "green.bmp", "blue.bmp", "bright.bmp", "palette.bmp"};
    for (const char* name : outputs) WriteFile(dir / name, "old contents");

    // The output folder is the input folder itself, where the old files already have the names the
    // commands would use.
    EXPECT_EQ(RunTool(dir.Path(), {"histogram", "cut.png", "-o", "."}).Status, 1);
    EXPECT_EQ(RunTool(dir.Path(), {"info", "cut.png", "-o", "."}).Status, 1);
    for (const char* name : outputs) EXPECT_EQ(ReadFile(dir / name), "old contents") << name;

    EXPECT_EQ(RunTool(dir.Path(), {"histogram", "ok.png", "-o", "."}).Status, 0);
    EXPECT_EQ(RunTool(dir.Path(), {"info", "palette.png", "-o", "."}).Status, 0);
    // BMP files begin with "BM", so these two bytes show that the old text is gone.
    for (const char* name : outputs) EXPECT_EQ(ReadFile(dir / name).substr(0, 2), "BM") << name;
    EXPECT_EQ(FolderEntries(dir.Path()),
              (std::vector<std::string>{"blue.bmp", "bright.bmp", "cut.png", "green.bmp", "ok.png",
                                        "palette.bmp", "palette.png", "red.bmp"}))
        << "no temporary file is left behind";
}

TEST(BadInput, AnOutputThatCannotBeWrittenIsNamed) {
    fixtures::TempFolder dir;
    WritePngFixture(dir / "ok.png", PngKind::Rgb8);
    // A regular file stands where a folder is needed, so neither the folder nor anything beneath
    // it can be created.
    WriteFile(dir / "taken", "a file where the output folder should be");
    const auto histogram = RunTool(dir.Path(), {"histogram", "ok.png", "-o", "taken"});
    EXPECT_EQ(histogram.Status, 1);
    EXPECT_TRUE(histogram.Err.starts_with("hgm: taken")) << histogram.Err;
    const auto gradient =
        RunTool(dir.Path(), {"gradient", "8x8", "#000000", "#FFFFFF", "-o", "taken/g.png"});
    EXPECT_EQ(gradient.Status, 1);
    // With a single output file the message names the full path as given, not just the folder that
    // blocks it.
    EXPECT_TRUE(gradient.Err.starts_with("hgm: taken/g.png")) << gradient.Err;
    EXPECT_EQ(ReadFile(dir / "taken"), "a file where the output folder should be");
}

TEST(BadInput, ResultsThatCannotBePrintedAreAFailure) {
    fixtures::TempFolder dir;
    WritePngFixture(dir / "ok.png", PngKind::Rgb8);
    // On Linux every write to /dev/full fails for lack of space. With buffered output this may
    // only show at the flush, so the exit status has to wait for it.
    const auto run = RunTool(dir.Path(), {"colors", "ok.png"}, "/dev/full");
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Err.starts_with("hgm: standard output: ")) << run.Err;
}

// A JPEG with stray bytes before its first quantisation table: libjpeg skips them and decodes
// the whole picture, a repaired fault.
void WriteRepairableJpeg(const std::filesystem::path& path) {
    WriteJpegFixture(path, false);
    std::string bytes = ReadFile(path);
    // FF DB is the marker that opens a quantisation table. The three bytes go right before it,
    // which is where the "3 extraneous bytes" and "0xdb" of the expected message come from. None
    // of them is FF, so none can be taken for the start of a marker. Without the marker, find
    // returns npos and insert throws.
    bytes.insert(bytes.find("\xFF\xDB"), "\x01\x02\x03");
    WriteFile(path, bytes);
}

// A repaired fault is a warning and the image's results stand; --strict fails the image as any
// other fault: exit 1, an error record, no outputs.
TEST(BadInput, StrictTurnsRepairedFaultsIntoFailures) {
    // Shared by both messages, since strict mode changes the words around the fault and not the
    // fault itself.
    const std::string fault = "JPEG: Corrupt JPEG data: 3 extraneous bytes before marker 0xdb";
    const std::string warned = "hgm: stray.jpg: warning: " + fault + "\n";
    const std::string refused =
        "hgm: stray.jpg: " + fault + " (a repaired fault, refused with --strict)\n";
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    } rows[] = {
        {"warning", {"histogram", "stray.jpg", "--json", "-o", "out"}, 0, warned},
        {"strict", {"histogram", "stray.jpg", "--json", "-o", "out", "--strict"}, 1, refused},
        {"strict info", {"info", "stray.jpg", "--json", "--strict"}, 1, refused},
        {"strict colors", {"colors", "stray.jpg", "--json", "--strict"}, 1, refused},
        {"report warning", {"report", "stray.jpg", "--json", "-o", "out"}, 0, warned},
        {"strict report", {"report", "stray.jpg", "--json", "-o", "out", "--strict"}, 1, refused},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fixtures::TempFolder dir;
        WriteRepairableJpeg(dir / "stray.jpg");
        const auto run = RunTool(dir.Path(), row.args);
        EXPECT_EQ(run.Status, row.status);
        // Compared whole, so a second warning for the same image would fail the row.
        EXPECT_EQ(run.Err, row.err);
        const Json record = ParseOnlyRecord(run.Out);
        // A warning goes to stderr only: the record of an image that was accepted has no "error"
        // key.
        EXPECT_EQ(record.Has("error"), row.status != 0) << run.Out;
        // The report's page lists the failure; the image's own folder is what it leaves out.
        const auto outputs = row.args[0] == "report" ? dir / "out/stray" : dir / "out";
        EXPECT_EQ(std::filesystem::exists(outputs), row.status == 0 && row.args[0] != "colors");
    }
}

}  // namespace
}  // namespace hgm_test
