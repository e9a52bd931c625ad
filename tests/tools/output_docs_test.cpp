// docs/output.md shows what the tool prints: every command in its console blocks is run on the
// two pictures the page describes, and its standard output must match the lines below it, where
// "…" stands for any text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "mini_json.h"
#include "tool_runner.h"
#include "vcl/bitmap.h"
#include "vcl/bmp.h"
#include "vcl/file_stream.h"
#include "vcl/palette.h"

namespace hgm_test {
namespace {

// Three bytes in UTF-8, so searches step over it by its size() and not by one.
const std::string kElided = "\xE2\x80\xA6";  // …

// One command from the page: its words after "$ hgm ", the file after "<" (empty when there is
// none), and the lines shown below it, each with its line end.
struct Example {
    std::vector<std::string> args;
    std::string stdinFile;
    std::string expected;
};

// Collects the commands of the console blocks in page order. Lines after a command belong to its
// expected output until the next command or the closing fence; those before the first command are
// dropped.
std::vector<Example> ExamplesOf(const std::string& page) {
    std::vector<Example> examples;
    std::istringstream in(page);
    bool inConsole = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("```")) {
            // A fence closes an open block, and otherwise opens one only if it is a console fence.
            // A block in another language leaves the flag false at both its fences, so its text is
            // skipped.
            inConsole = !inConsole && line == "```console";
            continue;
        }
        if (!inConsole) continue;
        if (line.starts_with("$ hgm ")) {
            Example example;
            // Skips the six characters of "$ hgm ". Words are split at white space alone, so
            // quotes in an example would stay part of the argument.
            std::istringstream words(line.substr(6));
            for (std::string word; words >> word;) {
                if (word == "<") {
                    words >> example.stdinFile;
                } else {
                    example.args.push_back(word);
                }
            }
            examples.push_back(example);
        } else if (!examples.empty()) {
            examples.back().expected += line + "\n";
        }
    }
    return examples;
}

// Whether `text` is `pattern` with each "…" standing for any text.
bool Matches(const std::string& text, const std::string& pattern) {
    // Cuts the pattern at the elisions: "a…b…c" gives a, b and c, and an elision at either end
    // gives an empty piece, which matches anywhere.
    std::vector<std::string> pieces;
    for (std::size_t at = 0;;) {
        const auto next = pattern.find(kElided, at);
        pieces.push_back(pattern.substr(at, next == std::string::npos ? next : next - at));
        if (next == std::string::npos) break;
        at = next + kElided.size();
    }
    // Without an elision the text must be equal as a whole.
    if (pieces.size() == 1) return text == pattern;
    // The first and last pieces are tied to the ends of the text; only those between them may
    // float.
    if (!text.starts_with(pieces.front()) || !text.ends_with(pieces.back())) return false;
    std::size_t at = pieces.front().size();
    const std::size_t end = text.size() - pieces.back().size();
    // Taking the leftmost place for each middle piece leaves the most room for the rest, so no
    // backtracking is needed. None may reach into the part that the last piece claims.
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        at = text.find(pieces[i], at);
        if (at == std::string::npos || at + pieces[i].size() > end) return false;
        at += pieces[i].size();
    }
    // Refuses an overlap of first and last piece: for "ab" against "ab…b" both fit alone, but at
    // is 2 and end is 1.
    return at <= end;
}

// The two pictures the page describes.
void WriteSamples(const std::filesystem::path& dir) {
    // Colours are written as 0xRRGGBB and indexed by row, then column.
    const std::uint32_t sample[2][4] = {{0xFF0000, 0xFF0000, 0x00FF00, 0x0000FF},
                                        {0xFF0000, 0x808080, 0x808080, 0xFFFFFF}};
    WriteRgbBmp(dir / "sample.bmp", 4, 2, [&](int x, int y) { return sample[y][x]; });
    vcl::TBitmap logo;
    logo.SetPixelFormat(vcl::pf4bit);
    const std::vector<vcl::TPaletteEntry> palette = {
        vcl::ToPaletteEntry(vcl::RGB(0x00, 0x00, 0x00)),
        vcl::ToPaletteEntry(vcl::RGB(0xFF, 0xCC, 0x00)),
        vcl::ToPaletteEntry(vcl::RGB(0x00, 0x66, 0xCC))};
    logo.SetPaletteEntries(palette);
    logo.SetSize(4, 2);
    const int indices[2][4] = {{1, 1, 2, 0}, {1, 2, 2, 1}};
    for (int y = 0; y < 2; ++y) {
        std::uint8_t* row = logo.ScanLine(y);
        // Two pixels share a byte, the left one in the high half: indices 1, 1, 2, 0 are stored as
        // 0x11, 0x20.
        row[0] = static_cast<std::uint8_t>(indices[y][0] << 4 | indices[y][1]);
        row[1] = static_cast<std::uint8_t>(indices[y][2] << 4 | indices[y][3]);
    }
    vcl::TFileStream stream((dir / "logo.bmp").string(), vcl::TFileMode::Create);
    vcl::WriteBmp(logo, stream);
}

TEST(OutputDocs, EveryExampleIsWhatTheToolPrints) {
    const auto examples =
        ExamplesOf(ReadFile(std::filesystem::path(HGM_SOURCE_DIR) / "docs/output.md"));
    // With no examples found the loop below would pass without checking anything, so a minimum is
    // required.
    ASSERT_GE(examples.size(), 10u) << "the page lost its examples";
    for (const auto& example : examples) {
        std::string shown;
        for (const auto& word : example.args) shown += word + " ";
        SCOPED_TRACE(shown);
        // A new folder for each example keeps files written by one command out of the next.
        fixtures::TempFolder dir;
        WriteSamples(dir.Path());
        const auto run = RunTool(dir.Path(), example.args, "", example.stdinFile);
        EXPECT_TRUE(Matches(run.Out, example.expected)) << "prints:\n"
                                                        << run.Out << "the page shows:\n"
                                                        << example.expected;
        // An elision on the page can hide malformed output, so the full JSON is parsed as well.
        // The exact word is compared, which leaves out --ndjson, whose several lines are not one
        // JSON value.
        const bool json =
            std::find(example.args.begin(), example.args.end(), "--json") != example.args.end();
        if (json) {
            EXPECT_NO_THROW(ParseJson(run.Out));
        }
    }
}

// Covers an elision in the middle, two in one pattern, a wrong ending, pieces that would overlap,
// and a pattern without one.
TEST(OutputDocs, ElisionMatchesAnyTextInItsPlace) {
    EXPECT_TRUE(Matches("[1,2,3]", "[1," + kElided + "]"));
    EXPECT_TRUE(Matches("abc", "a" + kElided + "b" + kElided + "c"));
    EXPECT_FALSE(Matches("abc", "a" + kElided + "d"));
    EXPECT_FALSE(Matches("ab", "ab" + kElided + "b"));
    EXPECT_FALSE(Matches("abc", "abcd"));
}

}  // namespace
}  // namespace hgm_test
