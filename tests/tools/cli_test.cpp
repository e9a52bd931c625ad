// The tool's front door: version, help for the tool and each command, and usage errors.
#include <gtest/gtest.h>

#include "tool_runner.h"

namespace hgm_test {
namespace {

// The names that the general help must mention and that must each have a help page of their own. A
// new command belongs here too, or its help goes untested.
constexpr const char* kCommands[] = {"histogram", "info", "colors", "gradient", "report", "demo"};

TEST(Cli, VersionAndHelp) {
    TTempFolder dir;
    const auto version = RunTool(dir.Path(), {"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_TRUE(version.Out.starts_with("hgm ") && version.Out.ends_with("\n")) << version.Out;

    const auto help = RunTool(dir.Path(), {"--help"});
    EXPECT_EQ(help.Status, 0);
    for (const char* command : kCommands) {
        EXPECT_NE(help.Out.find(command), std::string::npos) << command;
        // Three ways to ask for the same page. The first element spells out its type because the
        // list's element type is deduced from it; the bare inner braces have no type of their own.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{command, "--help"}, {"help", command}, {command, "-h"}}) {
            const auto run = RunTool(dir.Path(), args);
            EXPECT_EQ(run.Status, 0);
            // Help that was asked for goes to standard output and leaves standard error empty; the
            // usage shown after a mistake goes the other way.
            EXPECT_TRUE(run.Out.starts_with(std::string("usage: hgm ") + command)) << run.Out;
            EXPECT_EQ(run.Err, "");
        }
    }
    EXPECT_TRUE(FolderEntries(dir.Path()).empty()) << "help writes nothing";
}

// Status 2 marks a mistake in the arguments, while 1 marks a file that could not be handled.
TEST(Cli, WrongArgumentsExitWithStatusTwoAndTheUsage) {
    struct TRow {
        std::vector<std::string> Args;
        const char* Reason;
        const char* Usage;
    };
    // No a.png is ever created, yet the rows that name it expect 2 and not 1, so the arguments
    // must be checked before the picture is opened. Without a known command the general usage is
    // expected, otherwise that of the command. Values may be attached, as in -jmany, and the
    // reason still quotes only 'many'; 1e6 is refused because a limit is written in plain digits.
    const TRow rows[] = {
        {{}, "no command given", "usage: hgm COMMAND"},
        {{"paint"}, "unknown command 'paint'", "usage: hgm COMMAND"},
        {{"histogram"}, "missing IMAGE", "usage: hgm histogram"},
        {{"histogram", "a.png", "b.png"}, "unexpected argument b.png", "usage: hgm histogram"},
        {{"histogram", "a.png", "--format", "gif"}, "neither bmp nor png", "usage: hgm histogram"},
        {{"histogram", "a.png", "-o"}, "-o needs a value", "usage: hgm histogram"},
        {{"info", "a.png", "--bogus"}, "unknown option --bogus", "usage: hgm info"},
        {{"info", "a.png", "--json=yes"}, "takes no value", "usage: hgm info"},
        {{"info", "a.png", "-o", "x", "-o", "y"}, "given twice", "usage: hgm info"},
        {{"colors"}, "missing IMAGE", "usage: hgm colors"},
        {{"colors", "a.png", "-j", "0"}, "-j: '0'", "usage: hgm colors"},
        {{"colors", "a.png", "-jmany"}, "-j: 'many'", "usage: hgm colors"},
        {{"colors", "a.png", "--max-pixels", "0"}, "--max-pixels: '0'", "usage: hgm colors"},
        {{"colors", "a.png", "--max-pixels", "1e6"}, "--max-pixels: '1e6'", "usage: hgm colors"},
        {{"report", "a.png"}, "missing -o DIR", "usage: hgm report"},
        {{"demo", "extra"}, "unexpected argument extra", "usage: hgm demo"},
        {{"demo", "--size", "0x0"}, "--size: '0x0'", "usage: hgm demo"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Reason);
        TTempFolder dir;
        const auto run = RunTool(dir.Path(), row.Args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_TRUE(run.Err.starts_with(std::string("hgm: "))) << run.Err;
        // Reason and usage are searched for separately, so the text between them may change
        // freely.
        EXPECT_NE(run.Err.find(row.Reason), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find(row.Usage), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "");
        EXPECT_TRUE(FolderEntries(dir.Path()).empty());
    }
}

// Status 1 with the name in the message shows that the argument was taken as a file, which merely
// does not exist. Had it been read as an option, the status would be 2.
TEST(Cli, DoubleDashTakesANameThatStartsWithADash) {
    TTempFolder dir;
    const auto run = RunTool(dir.Path(), {"colors", "--", "-odd.png"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Err.starts_with("hgm: -odd.png: ")) << run.Err;
}

}  // namespace
}  // namespace hgm_test
