// The manual page and the shell completions keep up with the tool: every option a command's
// --help lists is in the manual page, is offered by the bash completion for that command (run in
// bash), and is in the zsh completion's branch for that command (read as text: zsh is not
// installed here).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace hgm_test {
namespace {

const std::filesystem::path kDocs = std::filesystem::path(HGM_SOURCE_DIR) / "docs";
const char* const kCommands[] = {"histogram", "info", "colors", "gradient", "report", "demo"};

// The options of the "  -j, --jobs N   description" lines of a usage text.
std::set<std::string> OptionsOf(const std::string& usage) {
    std::set<std::string> options{"--help"};
    std::istringstream in(usage);
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("  -")) continue;
        std::istringstream words(line);
        // "-j, --jobs N": the names up to the first that no comma follows.
        for (std::string word; words >> word && word.starts_with("-");) {
            const bool more = word.ends_with(",");
            if (more) word.pop_back();
            options.insert(word);
            if (!more) break;
        }
    }
    return options;
}

// What the bash completion offers after `hgm COMMAND -`.
std::set<std::string> BashOffers(const std::string& command) {
    fixtures::TempFolder dir;
    WriteFile(dir / "ask.sh", "source '" + (kDocs / "completion/hgm.bash").string() +
                                  "'\nCOMP_WORDS=(hgm " + command +
                                  " -)\nCOMP_CWORD=2\n_hgm\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n");
    const std::string out = (dir / "offers").string();
    EXPECT_EQ(std::system(("bash " + (dir / "ask.sh").string() + " > " + out).c_str()), 0);
    std::set<std::string> offers;
    std::istringstream in(ReadFile(out));
    for (std::string line; std::getline(in, line);) offers.insert(line);
    return offers;
}

// The text of the zsh completion's branch for `command`, "    command) ... ;;", with the option
// arrays it names ($batch, $outputs) put in.
std::string ZshBranch(const std::string& zsh, const std::string& command) {
    const std::size_t start = zsh.find("\n        " + command + ")");
    if (start == std::string::npos) return "";
    std::string branch = zsh.substr(start, zsh.find(";;", start) - start);
    for (const std::string array : {"batch", "outputs"}) {
        if (branch.find("$" + array) == std::string::npos) continue;
        const std::size_t at = zsh.find("    " + array + "=(");
        if (at != std::string::npos) branch += zsh.substr(at, zsh.find("\n    )", at) - at);
    }
    return branch;
}

// groff writes a '-' of an option as "\-".
std::string InRoff(const std::string& option) {
    std::string escaped;
    for (const char c : option) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    return escaped;
}

TEST(HelpPages, EveryOptionIsInTheManualPageAndTheCompletions) {
    const std::string manual = ReadFile(kDocs / "hgm.1");
    const std::string zsh = ReadFile(kDocs / "completion/_hgm");
    fixtures::TempFolder dir;
    for (const char* command : kCommands) {
        SCOPED_TRACE(command);
        const auto usage = RunTool(dir.Path(), {command, "--help"});
        const auto options = OptionsOf(usage.Out);
        EXPECT_GT(options.size(), 2u) << usage.Out;
        const auto offers = BashOffers(command);
        const std::string zshBranch = ZshBranch(zsh, command);
        ASSERT_FALSE(zshBranch.empty()) << "no zsh branch";
        for (const auto& option : options) {
            EXPECT_NE(manual.find(InRoff(option)), std::string::npos) << option;
            EXPECT_TRUE(offers.count(option)) << option << " is not offered by bash";
            // As zsh's _arguments writes an option: '--opt[, (...)--opt[, {-o,--opt}.
            bool inZsh = false;
            for (const std::string& written :
                 {"'" + option + "[", ")" + option + "[", "{" + option + ",", "," + option + "}"}) {
                inZsh = inZsh || zshBranch.find(written) != std::string::npos;
            }
            EXPECT_TRUE(inZsh) << option << " is not in zsh's branch for " << command;
        }
        EXPECT_NE(manual.find(".B hgm " + std::string(command)), std::string::npos);
    }
}

TEST(HelpPages, TheBashCompletionOffersCommandsAndValues) {
    fixtures::TempFolder dir;
    const auto ask = [&](const std::string& words, int current) {
        WriteFile(dir / "ask.sh", "source '" + (kDocs / "completion/hgm.bash").string() +
                                      "'\nCOMP_WORDS=(" + words +
                                      ")\nCOMP_CWORD=" + std::to_string(current) +
                                      "\n_hgm\nprintf '%s ' \"${COMPREPLY[@]}\"\n");
        const std::string out = (dir / "offers").string();
        EXPECT_EQ(std::system(("bash " + (dir / "ask.sh").string() + " > " + out).c_str()), 0);
        return ReadFile(out);
    };
    EXPECT_EQ(ask("hgm col", 1), "colors ");
    EXPECT_EQ(ask("hgm co", 1), "colors compare ");
    EXPECT_EQ(ask("hgm histogram --format ''", 3), "bmp png svg ");
    EXPECT_EQ(ask("hgm info --format ''", 3), "bmp png ") << "only histogram draws svg";
    EXPECT_EQ(ask("hgm colors --to", 2), "--top --total --total-only ");
    EXPECT_EQ(ask("hgm colors --top", 2), "--top ");
}

}  // namespace
}  // namespace hgm_test
