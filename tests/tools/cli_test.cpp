// The tool's front door: version, help for the tool and each command, and usage errors.
#include <gtest/gtest.h>

#include "tool_runner.h"

namespace hgm_test {
namespace {

// Runs the tool through RunTool in a temporary folder and checks its exit status, both output
// streams and the files left behind. Help and version end with status 0 and use standard output,
// while a wrong argument ends with status 2, two lines on standard error and nothing else. The
// last test reaches status 1, where the arguments are accepted but the image cannot be read. The
// commands listed here drive the help test, which expects each in the general help and as the
// subject of its own.
constexpr const char* kCommands[] = {"histogram", "info", "colors", "gradient", "report", "demo"};

TEST(Cli, VersionAndHelp) {
    fixtures::TempFolder dir;
    const auto version = RunTool(dir.Path(), {"--version"});
    EXPECT_EQ(version.Status, 0);
    // Only the frame is fixed, so a new version number does not break the test.
    EXPECT_TRUE(version.Out.starts_with("hgm ") && version.Out.ends_with("\n")) << version.Out;

    const auto help = RunTool(dir.Path(), {"--help"});
    EXPECT_EQ(help.Status, 0);
    for (const char* command : kCommands) {
        EXPECT_NE(help.Out.find(command), std::string::npos) << command;
        // The three ways to ask for a command's help must all work. The first is spelled out as a
        // vector so that the type of the braced list can be deduced; the others convert to it.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{command, "--help"}, {"help", command}, {command, "-h"}}) {
            const auto run = RunTool(dir.Path(), args);
            EXPECT_EQ(run.Status, 0);
            EXPECT_TRUE(run.Out.starts_with(std::string("usage: hgm ") + command)) << run.Out;
            EXPECT_EQ(run.Err, "");
        }
    }
    // All runs above share the one folder, so this covers every form of help at once.
    EXPECT_TRUE(FolderEntries(dir.Path()).empty()) << "help writes nothing";
}

TEST(Cli, WrongArgumentsPrintTheReasonAndWhereToReadMore) {
    struct Row {
        std::vector<std::string> Args;
        // Looked for anywhere in the first line, so a row may give just the telling part of the
        // message.
        const char* reason;
        const char* Pointer;  // the one line after the reason
    };
    // No image is created for these rows, so status 2 also shows that the arguments are judged
    // before any file is opened. The pointer names the command's own help once the command is
    // known, and the general help otherwise. An option takes the next word as its value whatever
    // it looks like: in "colors --top img.png" the complaint is about the value 'img.png', not
    // about a missing IMAGE. Numbers must be plain digits, so "1e6" is refused.
    const Row rows[] = {
        {{}, "no command given", "See 'hgm --help'."},
        {{"paint"}, "unknown command 'paint'", "See 'hgm --help'."},
        {{"histogram"}, "missing IMAGE", "See 'hgm histogram --help'."},
        {{"histogram", "a.png", "--format", "gif"},
         "'gif' is not bmp, png or svg",
         "See 'hgm histogram --help'."},
        {{"info", "a.png", "--format", "svg"},
         "'svg' is neither bmp nor png",
         "See 'hgm info --help'."},
        {{"histogram", "a.png", "-o"}, "-o needs a value", "See 'hgm histogram --help'."},
        {{"histogram", "a.png", "-o", ""},
         "-o: the folder name is empty",
         "See 'hgm histogram --help'."},
        {{"histogram", "a.png", "--top", "3"},
         "unknown option --top",
         "See 'hgm histogram --help'."},
        {{"info", "a.png", "--bogus"}, "unknown option --bogus", "See 'hgm info --help'."},
        {{"info", "a.png", "--json=yes"}, "takes no value", "See 'hgm info --help'."},
        {{"info", "a.png", "-o", "x", "-o", "y"}, "given twice", "See 'hgm info --help'."},
        {{"info", "a.png", "--json", "--csv"},
         "--json and --csv cannot be combined",
         "See 'hgm info --help'."},
        {{"colors"}, "missing IMAGE", "See 'hgm colors --help'."},
        {{"colors", "a.png", "-j", "0"}, "-j: '0'", "See 'hgm colors --help'."},
        {{"colors", "a.png", "-jmany"}, "-j: 'many'", "See 'hgm colors --help'."},
        {{"colors", "a.png", "--max-pixels", "0"}, "--max-pixels: '0'", "See 'hgm colors --help'."},
        {{"colors", "a.png", "--max-pixels", "1e6"},
         "--max-pixels: '1e6'",
         "See 'hgm colors --help'."},
        {{"colors", "a.png", "--top", "0"}, "--top: '0'", "See 'hgm colors --help'."},
        {{"colors", "a.png", "--top", "16777217"}, "--top: '16777217'", "See 'hgm colors --help'."},
        {{"compare", "a.png"}, "missing IMAGE after REFERENCE", "See 'hgm compare --help'."},
        {{"compare", "a.png", "b.png", "--fail-above", "intersection=1"},
         "--fail-above: 'intersection=1'",
         "See 'hgm compare --help'."},
        {{"compare", "a.png", "b.png", "--fail-above", "emd=-1"},
         "--fail-above: '-1'",
         "See 'hgm compare --help'."},
        {{"histogram", "a.png", "--crop", "0x4+1+1"},
         "--crop: '0x4+1+1'",
         "See 'hgm histogram --help'."},
        {{"colors", "a.png", "--mask", ""},
         "--mask: the file name is empty",
         "See 'hgm colors --help'."},
        {{"colors", "--top", "img.png"}, "--top: 'img.png'", "See 'hgm colors --help'."},
        {{"histogram", "a.png", "--stats"},
         "--stats shapes the CSV",
         "See 'hgm histogram --help'."},
        {{"info", "a.png", "--format", "png"},
         "--format goes with -o DIR",
         "See 'hgm info --help'."},
        {{"colors", "a.png", "--total", "--top", "2"},
         "--total counts the colours of every image together",
         "See 'hgm colors --help'."},
        {{"colors", "a.png", "--dominant", "257"}, "--dominant: '257'", "See 'hgm colors --help'."},
        {{"colors", "a.png", "--dominant", "2", "--top", "2"},
         "--top and --dominant are two answers",
         "See 'hgm colors --help'."},
        {{"colors", "a.png", "--ndjson", "--quiet"},
         "cannot be combined",
         "See 'hgm colors --help'."},
        {{"colors", "a.png", "--null"},
         "--null applies to --files-from",
         "See 'hgm colors --help'."},
        {{"colors", "-", "-"}, "standard input can be read once", "See 'hgm colors --help'."},
        {{"colors", "-", "--files-from", "-"},
         "standard input can be read once",
         "See 'hgm colors --help'."},
        {{"report", "a.png"}, "missing -o DIR", "See 'hgm report --help'."},
        {{"report", "a.png", "-o", "r", "--format", "png"},
         "unknown option --format",
         "See 'hgm report --help'."},
        {{"demo", "extra"}, "unexpected argument extra", "See 'hgm demo --help'."},
        {{"demo", "--size", "0x0"}, "--size: '0x0'", "See 'hgm demo --help'."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason);
        // A new folder for each row, so that a file left by one cannot fail the next.
        fixtures::TempFolder dir;
        const auto run = RunTool(dir.Path(), row.Args);
        EXPECT_EQ(run.Status, 2);
        const auto newline = run.Err.find('\n');
        // Must stop here when there is no newline: npos + 1 wraps to 0, and the comparison below
        // would then run on the whole text.
        ASSERT_NE(newline, std::string::npos) << run.Err;
        const std::string first = run.Err.substr(0, newline);
        EXPECT_TRUE(first.starts_with("hgm: ")) << run.Err;
        EXPECT_NE(first.find(row.reason), std::string::npos) << run.Err;
        // Compares everything after the first line, so a third line fails as surely as a wrong
        // pointer.
        EXPECT_EQ(run.Err.substr(newline + 1), std::string(row.Pointer) + "\n")
            << "the reason and one line, not the whole usage";
        EXPECT_EQ(run.Out, "");
        // Matters most for rows that name an output folder, such as "report a.png -o r --format
        // png": the refusal has to come before r is created.
        EXPECT_TRUE(FolderEntries(dir.Path()).empty());
    }
}

TEST(Cli, DoubleDashTakesANameThatStartsWithADash) {
    fixtures::TempFolder dir;
    // Without the "--" this name could be taken for -o with the value "dd.png", the way "-jmany"
    // gives -j its value.
    const auto run = RunTool(dir.Path(), {"colors", "--", "-odd.png"});
    // The file does not exist, so the run still fails, but with status 1 and the file's name in
    // the message. That shows the name was taken as an image; a usage error would give 2.
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Err.starts_with("hgm: -odd.png: ")) << run.Err;
}

}  // namespace
}  // namespace hgm_test
