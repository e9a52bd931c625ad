// hgm gradient, end to end: format by extension, both colour notations, band direction, and
// refusals of malformed sizes and colours with nothing written.
#include <gtest/gtest.h>

#include "case_name.h"
#include "tool_runner.h"
#include "vcl/bitmap.h"
#include "vcl/canvas.h"
#include "vcl/picture_file.h"

namespace hgm_test {
namespace {

// Runs the gradient command through RunTool in temporary folders and judges it by exit status,
// streams and the file it leaves. Load decodes a written picture back to its size and three corner
// pixels, which is enough to tell which way the colour changes. Two tests cover runs that succeed.
// Refusals come from a table of malformed rows, where the reason in a row is both the text the
// error must contain and the source of the case's name.
struct Picture {
    int Width = 0, Height = 0;
    vcl::TColor TopLeft = 0, TopRight = 0, BottomLeft = 0;
};

Picture Load(const std::filesystem::path& path) {
    vcl::TBitmap bitmap;
    vcl::LoadPictureFromFile(path.string(), bitmap);
    Picture p{bitmap.Width(), bitmap.Height()};
    p.TopLeft = bitmap.Canvas().Pixel(0, 0);
    // Width - 1 and Height - 1 need a picture of at least one pixel; an empty one would ask for
    // column or row -1.
    p.TopRight = bitmap.Canvas().Pixel(p.Width - 1, 0);
    p.BottomLeft = bitmap.Canvas().Pixel(0, p.Height - 1);
    return p;
}

TEST(GradientCommand, WritesTheFormatOfTheExtensionInTheBandDirection) {
    struct Row {
        std::vector<std::string> Args;
        const char* File;
        const char* Magic;
        // True when the colour changes from top to bottom, so the top right corner repeats the top
        // left one; false when it changes from left to right.
        bool Horizontal;
    };
    // The escape in "\x89PNG" ends before the P, which is no hexadecimal digit. The rows also try
    // an extension and a size separator in upper case.
    const Row rows[] = {
        {{"300x20", "#FF0000", "#0000FF", "-o", "g.bmp"}, "g.bmp", "BM", false},
        {{"300x20", "#FF0000", "#0000FF", "-o", "g.PNG"}, "g.PNG", "\x89PNG", false},
        {{"40X300", "$000000FF", "$00FF0000", "--horizontal", "-o", "h.png"},
         "h.png",
         "\x89PNG",
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.File);
        fixtures::TempFolder dir;
        std::vector<std::string> args{"gradient"};
        args.insert(args.end(), row.Args.begin(), row.Args.end());
        const auto run = RunTool(dir.Path(), args);
        // Stops here on failure, since Load below needs the file.
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out, "");
        // substr from 0 cuts a short or empty file to what it has instead of throwing, so such a
        // file fails the comparison.
        EXPECT_EQ(ReadFile(dir / row.File).substr(0, std::string(row.Magic).size()), row.Magic);
        const Picture p = Load(dir / row.File);
        EXPECT_EQ(p.Width, row.Horizontal ? 40 : 300);
        EXPECT_EQ(p.Height, row.Horizontal ? 300 : 20);
        EXPECT_EQ(p.TopLeft, vcl::clRed) << "the first band has the start colour";
        // Comparing with the flag checks both outcomes: for 300x20 without --horizontal the top
        // right must differ from the start colour and the bottom left must match it.
        EXPECT_EQ(p.TopRight == p.TopLeft, row.Horizontal);
        EXPECT_EQ(p.BottomLeft == p.TopLeft, !row.Horizontal);
    }
}

TEST(GradientCommand, WebAndColourValueNotationsAgree) {
    fixtures::TempFolder dir;
    ASSERT_EQ(
        RunTool(dir.Path(), {"gradient", "255x8", "#102030", "#A0B0C0", "-o", "a.bmp"}).Status, 0);
    // The $ notation puts blue first and red last: $00302010 is blue 30, green 20, red 10, the
    // same colour as #102030.
    ASSERT_EQ(
        RunTool(dir.Path(), {"gradient", "255x8", "$00302010", "$00C0B0A0", "-o", "b.bmp"}).Status,
        0);
    EXPECT_EQ(ReadFile(dir / "a.bmp"), ReadFile(dir / "b.bmp"));
    // Equal files could still share one wrong reading, so the start colour is checked on its own
    // too.
    EXPECT_EQ(Load(dir / "a.bmp").TopLeft, vcl::RGB(0x10, 0x20, 0x30));
}

struct MalformedRow {
    std::vector<std::string> args;
    const char* reason;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MalformedRow.
void PrintTo(const MalformedRow& row, std::ostream* out) {
    *out << row.reason;
}

class MalformedGradient : public ::testing::TestWithParam<MalformedRow> {};

TEST_P(MalformedGradient, PrintsTheReasonAndWritesNothing) {
    const MalformedRow& row = GetParam();
    fixtures::TempFolder dir;
    std::vector<std::string> args{"gradient"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const auto run = RunTool(dir.Path(), args);
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(run.Err.starts_with("hgm: ")) << run.Err;
    EXPECT_NE(run.Err.find(row.reason), std::string::npos) << run.Err;
    EXPECT_TRUE(run.Err.ends_with("\nSee 'hgm gradient --help'.\n")) << run.Err;
    EXPECT_EQ(run.Out, "");
    // Most rows name a usable output file, so an empty folder shows that the refusal came before
    // any writing.
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

// "-5x5" starts with a dash and is refused as an option, not as a size. 20x20 is well formed, but
// its 400 pixels exceed the limit of 100.
const MalformedRow kMalformedRows[] = {
    {{"10x10", "#12345", "#000000", "-o", "g.bmp"}, "colour '#12345'"},
    {{"10x10", "#000000", "red", "-o", "g.bmp"}, "colour 'red'"},
    {{"10x10", "#GG0000", "#000000", "-o", "g.bmp"}, "colour '#GG0000'"},
    {{"10x10", "$123456789", "#000000", "-o", "g.bmp"}, "colour '$123456789'"},
    {{"10x10", "$", "#000000", "-o", "g.bmp"}, "colour '$'"},
    {{"10", "#000000", "#FFFFFF", "-o", "g.bmp"}, "size '10'"},
    {{"0x10", "#000000", "#FFFFFF", "-o", "g.bmp"}, "size '0x10'"},
    {{"10x", "#000000", "#FFFFFF", "-o", "g.bmp"}, "size '10x'"},
    {{"-5x5", "#000000", "#FFFFFF", "-o", "g.bmp"}, "unknown option -5x5"},
    {{"10x10x2", "#000000", "#FFFFFF", "-o", "g.bmp"}, "size '10x10x2'"},
    {{"99999999999x1", "#000000", "#FFFFFF", "-o", "g.bmp"}, "size '99999999999x1'"},
    {{"20x20", "#000000", "#FFFFFF", "--max-pixels", "100", "-o", "g.bmp"}, "limit of 100"},
    {{"10x10", "#000000", "#FFFFFF"}, "missing -o FILE"},
    {{"10x10", "#000000", "#FFFFFF", "-o", "g.gif"}, "name it .bmp or .png"},
    {{"10x10", "#000000", "-o", "g.bmp"}, "missing WxH FROM TO"},
    {{"10x10", "#000000", "#FFFFFF", "#FFFFFF", "-o", "g.bmp"}, "unexpected argument"},
};

// GoogleTest needs parameter names to be unique within a suite, so a new row needs a reason that
// gives a name of its own.
std::string MalformedName(const ::testing::TestParamInfo<MalformedRow>& row) {
    return fixtures::CaseName(row.param.reason);
}

INSTANTIATE_TEST_SUITE_P(GradientCommand, MalformedGradient, ::testing::ValuesIn(kMalformedRows),
                         MalformedName);

}  // namespace
}  // namespace hgm_test
