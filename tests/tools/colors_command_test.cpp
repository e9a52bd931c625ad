// hgm colors, end to end: counts in argument order on several threads, JSON records, file names
// that need escaping, and a bad file in the middle of a batch.
#include <gtest/gtest.h>

#include <filesystem>

#include "image_fixtures.h"
#include "mini_json.h"
#include "tool_runner.h"

namespace hgm_test {
namespace {

// Fixtures of known colour counts: each PNG kind holds two colours, a flat JPEG one.
std::vector<std::pair<std::string, int>> MakeBatch(const fixtures::TempFolder& dir) {
    // Names are kept without the folder, so the same string can be written under dir, passed to
    // the tool as an argument and expected back in its output.
    std::vector<std::pair<std::string, int>> batch;
    for (const auto& png : kPngFixtures) {
        const std::string name = std::string(png.Name) + ".png";
        WritePngFixture(dir / name, png.Kind);
        batch.emplace_back(name, 2);
    }
    WriteBmpFixture(dir / "bw.bmp", vcl::pf1bit);
    batch.emplace_back("bw.bmp", 2);
    WriteJpegFixture(dir / "flat.jpg", false);
    batch.emplace_back("flat.jpg", 1);
    return batch;
}

TEST(ColorsCommand, PrintsCountTabFileInArgumentOrderWhateverTheThreads) {
    fixtures::TempFolder dir;
    const auto once = MakeBatch(dir);
    std::vector<std::pair<std::string, int>> batch;
    // Each copy goes in reversed, so flat.jpg with its single colour leads and every picture comes
    // up four times. A repeated file must get its own line each time, and work finished out of
    // turn would show as lines out of place.
    for (int i = 0; i < 4; ++i) batch.insert(batch.end(), once.rbegin(), once.rend());
    for (const char* jobs : {"1", "3", "16"}) {
        std::vector<std::string> args{"colors", "-j", jobs};
        std::string expected;
        // The arguments and the expected text grow in the same loop, which makes argument order
        // the only order that passes.
        for (const auto& [file, count] : batch) {
            args.push_back(file);
            expected += std::to_string(count) + "\t" + file + "\n";
        }
        const auto run = RunTool(dir.Path(), args);
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out, expected) << "-j " << jobs;
    }
}

TEST(ColorsCommand, JsonIsAnArrayOfFileAndColorsInOrder) {
    fixtures::TempFolder dir;
    const auto batch = MakeBatch(dir);
    // Here the thread count is attached to its option, as -j4; the test above passes it as a
    // separate argument.
    std::vector<std::string> args{"colors", "--json", "-j4"};
    for (const auto& item : batch) args.push_back(item.first);
    const auto run = RunTool(dir.Path(), args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    const Json json = ParseJson(run.Out);
    ASSERT_EQ(json.Array.size(), batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
        // Exactly two members, so a plain count must not gain fields that belong to other options,
        // such as levels or frames.
        EXPECT_EQ(json.Array[i].Object.size(), 2u);
        EXPECT_EQ(json.Array[i]["file"].String, batch[i].first);
        EXPECT_EQ(json.Array[i]["colors"].Number, batch[i].second);
    }
}

TEST(ColorsCommand, FileNamesThatNeedEscapingStayValidJson) {
    struct Row {
        std::string Name;
        std::string Parsed;  // what the JSON string must read back as
    };
    // Only the last row reads back differently: a lone FF byte is not UTF-8 and becomes EF BF BD,
    // the encoding of U+FFFD. The bell row is split after \x07 because a hex escape takes in all
    // the hex digits that follow, and the "de" of "del" would be read as part of it.
    const Row rows[] = {
        {"quote\"back\\slash.png", "quote\"back\\slash.png"},
        {"tab\tnew\nline.png", "tab\tnew\nline.png"},
        {"bell\x07"
         "del\x7f.png",
         "bell\x07"
         "del\x7f.png"},
        {"gr\xC3\xBC\xC3\x9F \xE2\x82\xAC.png", "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC.png"},
        {"bad\xFFutf8.png", "bad\xEF\xBF\xBDutf8.png"},
    };
    fixtures::TempFolder dir;
    WritePngFixture(dir / "src.png", PngKind::Rgb8);
    std::vector<std::string> args{"colors", "--json"};
    for (const auto& row : rows) {
        // One picture under every name, so that nothing but the name varies between records.
        std::filesystem::copy_file(dir / "src.png", dir / row.Name);
        args.push_back(row.Name);
    }
    const auto run = RunTool(dir.Path(), args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The cast matters where char is signed: the byte C3 would be -61 there, below 0x20, and valid
    // UTF-8 would be taken for a control character.
    for (const char c : run.Out) {
        // Records are one a line; any other control character came raw from a name.
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n')
            << "raw control character in JSON";
    }
    const Json json = ParseJson(run.Out);
    ASSERT_EQ(json.Array.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(json.Array[i]["file"].String, rows[i].Parsed);
    }
}

TEST(ColorsCommand, ABadFileIsReportedAndTheOthersGoOn) {
    fixtures::TempFolder dir;
    WritePngFixture(dir / "a.png", PngKind::Rgb8);
    WriteTruncatedPng(dir / "cut.png");
    WriteJpegFixture(dir / "b.jpg", true);
    for (const bool json : {false, true}) {
        std::vector<std::string> args{"colors", "a.png", "missing.png", "cut.png", "b.jpg"};
        // The option comes after the file names here, so this also needs options to be accepted at
        // the end.
        if (json) args.push_back("--json");
        const auto run = RunTool(dir.Path(), args);
        EXPECT_EQ(run.Status, 1);
        EXPECT_TRUE(run.Err.starts_with("hgm: missing.png: ")) << run.Err;
        // The leading newline in the search makes the second message start a line of its own,
        // after the one for missing.png.
        EXPECT_NE(run.Err.find("\nhgm: cut.png: "), std::string::npos) << run.Err;
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 2) << run.Err;
        // JSON keeps a record for a failed file, in its place among the others, while the text
        // output leaves it out: four records against two lines for the same arguments.
        if (json) {
            const Json parsed = ParseJson(run.Out);
            ASSERT_EQ(parsed.Array.size(), 4u);
            EXPECT_EQ(parsed.Array[0]["colors"].Number, 2);
            EXPECT_EQ(parsed.Array[1]["file"].String, "missing.png");
            EXPECT_TRUE(parsed.Array[1].Has("error"));
            EXPECT_EQ(parsed.Array[2]["file"].String, "cut.png");
            EXPECT_TRUE(parsed.Array[2].Has("error"));
            EXPECT_EQ(parsed.Array[3]["file"].String, "b.jpg");
        } else {
            EXPECT_EQ(run.Out, "2\ta.png\n1\tb.jpg\n");
        }
    }
}

}  // namespace
}  // namespace hgm_test

namespace hgm_test {
namespace {

// A share too small for two decimals is not printed as none at all.
TEST(ColorsCommand, ATinyShareReadsAsBelowOneHundredth) {
    fixtures::TempFolder dir;
    // One red pixel among 300 x 100 = 30000 is 0.0033 percent, which two decimals would show as
    // 0.00.
    WriteRgbBmp(dir / "speck.bmp", 300, 100,
                [](int x, int y) { return x == 7 && y == 9 ? 0xFF0000U : 0x000000U; });
    const auto run = RunTool(dir.Path(), {"colors", "--top", "2", "speck.bmp"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The black share, 29999 of 30000, is 99.9967 percent and rounds up to 100.00.
    EXPECT_EQ(run.Out, "2\tspeck.bmp\n29999\t#000000\t100.00%\n1\t#FF0000\t<0.01%\n");
}

}  // namespace
}  // namespace hgm_test
