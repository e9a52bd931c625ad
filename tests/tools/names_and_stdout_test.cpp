// Small faults: help and version that never reached their reader, and file names that are not
// plain text, in JSON and in text output.
#include <gtest/gtest.h>

#include <filesystem>

#include "image_fixtures.h"
#include "mini_json.h"
#include "tool_process.h"
#include "tool_runner.h"

namespace hgm_test {
namespace {

// Help and version text is short enough to sit in a buffer until the program ends, so a failed
// write shows only if the tool checks its output at the end. The rows cover the option and the
// command forms of both requests.
TEST(StandardOutput, HelpAndVersionThatCannotBeWrittenFailWithStatusOne) {
    fixtures::TempFolder dir;
    const std::vector<std::vector<std::string>> rows = {
        {"--help"}, {"--version"}, {"help", "colors"}, {"colors", "--help"}, {"report", "-h"}};
    for (const auto& args : rows) {
        SCOPED_TRACE(args[0]);
        ToolOptions options = Options(dir.Path(), args);
        // On Linux this device opens normally but fails each write with "No space left on device",
        // the text expected below.
        options.stdoutPath = "/dev/full";
        const ToolOutcome run = RunToolWith(options);
        EXPECT_EQ(run.shellStatus, 1);
        EXPECT_EQ(run.err, "hgm: standard output: No space left on device\n");
    }
}

// JSON text must be valid UTF-8, so the lone byte E9 cannot appear in it. The file field carries
// U+FFFD (EF BF BD) in its place, and file_name_bytes keeps the real name recoverable.
TEST(FileNamesInOutput, JsonRecordsCarryTheExactBytesOfNamesThatAreNotUtf8) {
    fixtures::TempFolder dir;
    // The point ends the hexadecimal escape; a hexadecimal digit there would be taken into it.
    const std::string latin1 = "caf\xe9.png";  // "café" in Latin-1: not UTF-8
    const std::string utf8 = "caf\xc3\xa9.png";
    WritePngFixture(dir / latin1, PngKind::Rgb8);
    WritePngFixture(dir / utf8, PngKind::Rgb8);
    const ToolOutcome run = RunToolWith(Options(dir.Path(), {"colors", "--json", latin1, utf8}));
    ASSERT_EQ(run.shellStatus, 0) << run.err;
    const Json records = ParseJson(run.out);
    // Stops here on a wrong count, as both records are indexed below.
    ASSERT_EQ(records.Array.size(), 2u);
    EXPECT_EQ(records.Array[0]["file"].String, "caf\xef\xbf\xbd.png") << "readable";
    EXPECT_EQ(records.Array[0]["file_name_bytes"].String, "Y2Fm6S5wbmc=") << "base64 of the bytes";
    EXPECT_EQ(records.Array[1]["file"].String, utf8);
    EXPECT_FALSE(records.Array[1].Has("file_name_bytes")) << "only where they differ";
}

// An unescaped line end would split one record over two lines, and an escape sequence would act on
// the terminal. The tab between count and name is the tool's own separator and stays raw.
TEST(FileNamesInOutput, ControlCharactersInNamesAreEscapedInTextOutput) {
    fixtures::TempFolder dir;
    const std::string twoLines = "two\nlines.png";
    const std::string colour = "\x1b[31mred.png";
    WritePngFixture(dir / twoLines, PngKind::Rgb8);
    WritePngFixture(dir / colour, PngKind::Rgb8);
    struct Row {
        std::vector<std::string> args;
        const char* out;
        const char* err;
    };
    // The second row names a file that is not created, so its name reaches standard error through
    // the message about opening it.
    const Row rows[] = {
        {{"colors", twoLines, colour}, "2\ttwo\\nlines.png\n2\t\\x1b[31mred.png\n", ""},
        {{"colors", "gone\r\x1b[2K.png"},
         "",
         "hgm: gone\\r\\x1b[2K.png: cannot open: No such file or directory\n"},
    };
    for (const Row& row : rows) {
        const ToolOutcome run = RunToolWith(Options(dir.Path(), row.args));
        EXPECT_EQ(run.out, row.out);
        EXPECT_EQ(run.err, row.err);
    }
}

}  // namespace
}  // namespace hgm_test
