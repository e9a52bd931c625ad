// hgm colors --dominant, end to end: the representative colours of pictures of known colours in
// every output mode, the same answer at any thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "mini_json.h"
#include "temp_folder.h"
#include "tool_runner.h"

namespace hgm_test {
namespace {

// 7x2: five pixels of one blue, four of a red and of its near twin, three of white... in all 14.
std::uint32_t ThreeGroups(int x, int y) {
    // Pixels are numbered along the rows, 0 to 13. Numbers 0 to 4 are blue, 5 to 8 alternate
    // between the two reds with two pixels each, and 9 to 13 are white.
    const int i = x + 7 * y;
    if (i < 5) return 0x2040C0;
    if (i < 9) return i % 2 == 0 ? 0xC02020 : 0xC22222;
    return 0xFFFFFF;
}

TEST(DominantColorsCommand, NearColoursJoinAndEveryModeAgrees) {
    fixtures::TempFolder dir;
    WriteRgbBmp(dir / "groups.bmp", 7, 2, ThreeGroups);
    const auto text = RunTool(dir.Path(), {"colors", "--dominant", "3", "groups.bmp"});
    ASSERT_EQ(text.Status, 0) << text.Err;
    // The first line still counts four distinct colours, though three are listed. The reds join at
    // their mean, C0 and C2 giving C1 and 20 and 22 giving 21, with 4 of 14 pixels, 28.57 percent.
    EXPECT_EQ(text.Out,
              "4\tgroups.bmp\n5\t#2040C0\t35.71%\n5\t#FFFFFF\t35.71%\n4\t#C12121\t28.57%\n");

    const auto csv = RunTool(dir.Path(), {"colors", "--dominant", "1", "--csv", "groups.bmp"});
    ASSERT_EQ(csv.Status, 0) << csv.Err;
    EXPECT_EQ(csv.Out.substr(0, csv.Out.find('\n')), "file,rank,color,pixels,share,error");
    EXPECT_NE(csv.Out.find("groups.bmp,1,#"), std::string::npos);
    // Asked for a single colour, the tool must put all 14 pixels under it, a share of 1. The
    // colour itself is left open. CSV and JSON give shares as fractions, the text as percentages.
    EXPECT_NE(csv.Out.find(",14,1,\n"), std::string::npos);

    const auto json = RunTool(dir.Path(), {"colors", "--dominant", "3", "--json", "groups.bmp"});
    ASSERT_EQ(json.Status, 0) << json.Err;
    const Json record = ParseOnlyRecord(json.Out);
    const Json& dominant = record["dominant"];
    ASSERT_EQ(dominant.Array.size(), 3U);
    EXPECT_EQ(dominant.Array[2]["color"].String, "#C12121");
    EXPECT_EQ(dominant.Array[2]["pixels"].Number, 4);
    EXPECT_DOUBLE_EQ(dominant.Array[2]["share"].Number, 4.0 / 14.0);
}

TEST(DominantColorsCommand, TheSameAnswerAtEveryThreadCount) {
    fixtures::TempFolder dir;
    std::vector<std::string> files;
    for (int n = 0; n < 6; ++n) {
        const std::string name = "noise" + std::to_string(n) + ".bmp";
        WriteRgbBmp(dir / name, 64, 48, [n](int x, int y) {
            // Unsigned, so the shifts below wrap instead of overflowing. The mix is fixed, with n
            // setting the files apart, and both runs therefore see the same pictures.
            std::uint32_t v = static_cast<std::uint32_t>(x * 7919 + y * 104729 + n * 15485863);
            v ^= v << 13;
            v ^= v >> 17;
            v ^= v << 5;
            return v & 0xFFFFFF;
        });
        files.push_back(name);
    }
    std::string first;
    for (const char* jobs : {"1", "4"}) {
        std::vector<std::string> args{"colors", "--dominant", "8", "--ndjson", "-j", jobs};
        args.insert(args.end(), files.begin(), files.end());
        const auto run = RunTool(dir.Path(), args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        // The first run becomes the reference for the later one.
        if (first.empty())
            first = run.Out;
        else
            EXPECT_EQ(run.Out, first) << "-j " << jobs;
    }
    // One record per file, which also rules out that the runs agreed merely by printing nothing.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 6);
}

}  // namespace
}  // namespace hgm_test
