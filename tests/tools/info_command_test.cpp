// hgm info, end to end: the four texts per input kind, the palette sheet, and the JSON shape.
#include <gtest/gtest.h>

#include "image_fixtures.h"
#include "mini_json.h"
#include "tool_runner.h"
#include "vcl/bitmap.h"
#include "vcl/picture_file.h"

namespace hgm_test {
namespace {

// Splits at newlines and stores each line without its own. After the loop start stands just past
// the last newline, so it equals the text size only if the text ends with one: "a\nb\n" gives two
// lines and start 4 of 4, while "a\nb" gives one line and start 2 of 3, which fails the check.
// Empty text passes with no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
        lines.push_back(text.substr(start, nl - start));
    }
    EXPECT_EQ(start, text.size()) << "output ends without a newline";
    return lines;
}

// A failed ASSERT returns from this helper only, so the calling test goes on with its next row.
// The size check has to come before the indexing below, which would otherwise read past the
// vector.
void ExpectInfo(const TTempFolder& dir, const std::string& file, const std::string& palette,
                const std::string& pixels, const std::string& bits) {
    const auto run = RunTool(dir.Path(), {"info", file});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const auto lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), 4u) << run.Out;
    EXPECT_EQ(lines[0], palette);
    EXPECT_EQ(lines[1], pixels);
    // The suffix alone is 6 characters long, so a longer line proves that something stands before
    // it. The number itself is not compared.
    EXPECT_TRUE(lines[2].ends_with(" Bytes") && lines[2].size() > 6) << lines[2];
    EXPECT_EQ(lines[3], bits);
    // Without -o and --format the sheet is expected as palette.bmp in the working folder. Its size
    // is the same for inputs without a palette, whose rows pass an empty palette text.
    vcl::TBitmap sheet;
    vcl::LoadPictureFromFile((dir / "palette.bmp").string(), sheet);
    EXPECT_EQ(sheet.Width(), 260);
    EXPECT_EQ(sheet.Height(), 200);
}

TEST(InfoCommand, BmpOfEveryBitDepthIsDescribed) {
    struct TRow {
        vcl::TPixelFormat Format;
        int PaletteSize;
        const char* Palette;
        const char* Bits;
    };
    // A 15-bit pixel is held in 16 bits, so two rows expect the same text, and their trace
    // messages look alike too.
    const TRow rows[] = {
        {vcl::pf1bit, 2, "2 Palettes", "1 BitsPerPixel"},
        {vcl::pf4bit, 16, "16 Palettes", "4 BitsPerPixel"},
        {vcl::pf8bit, 256, "256 Palettes", "8 BitsPerPixel"},
        {vcl::pf15bit, 0, "", "16 BitsPerPixel"},
        {vcl::pf16bit, 0, "", "16 BitsPerPixel"},
        {vcl::pf24bit, 0, "", "24 BitsPerPixel"},
        {vcl::pf32bit, 0, "", "32 BitsPerPixel"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Bits);
        // A fresh folder for each row keeps the palette.bmp of an earlier row from satisfying the
        // check on this one.
        TTempFolder dir;
        WriteBmpFixture(dir / "in.bmp", row.Format, row.PaletteSize);
        ExpectInfo(dir, "in.bmp", row.Palette, "6x4 Pixels", row.Bits);
    }
}

TEST(InfoCommand, PngAndJpegKindsAreDescribed) {
    struct TRow {
        TPngKind Kind;
        const char* Palette;
        const char* Bits;
    };
    // The texts describe the loaded bitmap rather than the file: the Palette2 kind is reported
    // with 4 bits, and grey kinds with 24 and no palette. The palette count is that of the
    // entries, 3, although the pixels use two colours.
    const TRow rows[] = {
        {TPngKind::Palette8, "3 Palettes", "8 BitsPerPixel"},
        {TPngKind::Palette2, "3 Palettes", "4 BitsPerPixel"},
        {TPngKind::Grey8, "", "24 BitsPerPixel"},
        {TPngKind::Grey16, "", "24 BitsPerPixel"},
        {TPngKind::Rgb8, "", "24 BitsPerPixel"},
        {TPngKind::Rgba8, "", "32 BitsPerPixel"},
        {TPngKind::Rgb16, "", "24 BitsPerPixel"},
        {TPngKind::Interlaced, "", "24 BitsPerPixel"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.Kind));
        TTempFolder dir;
        WritePngFixture(dir / "in.png", row.Kind);
        ExpectInfo(dir, "in.png", row.Palette, "6x4 Pixels", row.Bits);
    }
    TTempFolder dir;
    WriteJpegFixture(dir / "in.jpg", false);
    ExpectInfo(dir, "in.jpg", "", "16x16 Pixels", "24 BitsPerPixel");
}

TEST(InfoCommand, JsonNamesTheSheetWrittenInTheChosenFolderAndFormat) {
    TTempFolder dir;
    WritePngFixture(dir / "in.png", TPngKind::Palette8);
    const auto run =
        RunTool(dir.Path(), {"info", "in.png", "-o", "a/b", "--format", "png", "--json"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const TJson json = ParseJson(run.Out);
    // Exactly the six keys read below, so an added key fails here until this test is updated.
    EXPECT_EQ(json.Object.size(), 6u);
    EXPECT_EQ(json["file"].String, "in.png");
    EXPECT_EQ(json["palette"].String, "3 Palettes");
    EXPECT_EQ(json["pixels"].String, "6x4 Pixels");
    EXPECT_TRUE(json["bytes"].String.ends_with(" Bytes"));
    EXPECT_EQ(json["bits"].String, "8 BitsPerPixel");
    // The path is relative to the working folder, just as -o was given. Neither a nor a/b exists
    // before the run, so the tool has to create both.
    EXPECT_EQ(json["sheet"].String, "a/b/palette.png");
    // The first four bytes of the PNG signature show that --format changed the encoding and not
    // merely the file name.
    EXPECT_EQ(ReadFile(dir / "a/b/palette.png").substr(0, 4), "\x89PNG");
    EXPECT_EQ(FolderEntries(dir / "a/b"), std::vector<std::string>{"palette.png"});
}

}  // namespace
}  // namespace hgm_test
