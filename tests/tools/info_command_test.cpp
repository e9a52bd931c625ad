// hgm info, end to end: the file's facts as typed fields, the four texts per input kind, the
// palette sheet only for a palette and only with -o, and the palette with its use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "codec_fixtures.h"
#include "gif_fixtures.h"
#include "image_fixtures.h"
#include "mini_json.h"
#include "tool_runner.h"
#include "vcl/bitmap.h"
#include "vcl/picture_file.h"

namespace hgm_test {
namespace {

// Runs `info --json FILE -o out` and checks what every input must give: the facts the toolkit
// reads from the file, typed, and the sheet exactly when the picture has a palette.
Json ExpectInfo(const fixtures::TempFolder& dir, const std::string& file,
                const std::string& palette, const std::string& pixels, const std::string& bits) {
    // Needs a `dir` without an `out` folder, since the checks below take its presence or absence
    // as the work of this run. The checks are EXPECTs throughout: gtest's ASSERT macros return
    // without a value, which a function returning Json cannot do.
    const auto run = RunTool(dir.Path(), {"info", file, "--json", "-o", "out"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    Json json = ParseOnlyRecord(run.Out);
    vcl::TBitmap bitmap;
    // The same file is loaded in this process too, and its facts serve as the expected values.
    // Most fields below are therefore checked for agreement with the toolkit; only the texts come
    // from the caller as fixed strings.
    const auto report = vcl::LoadPictureFromFile((dir / file).string(), bitmap);
    const auto& facts = report.Facts;
    EXPECT_EQ(json["file"].String, file);
    EXPECT_EQ(json["format"].String, vcl::PictureFormatName(facts.Format));
    EXPECT_EQ(json["file_bytes"].Number, std::filesystem::file_size(dir / file));
    EXPECT_EQ(json["width"].Number, facts.Width);
    EXPECT_EQ(json["height"].Number, facts.Height);
    EXPECT_EQ(json["color_type"].String, vcl::ColorTypeName(facts.ColorType));
    EXPECT_EQ(json["bits_per_sample"].Number, facts.BitsPerSample);
    // The kind is checked as well as the value, so that alpha has to be a JSON boolean and not a
    // string or a number.
    EXPECT_EQ(json["alpha"].Kind, Json::Type::Bool);
    EXPECT_EQ(json["alpha"].Bool, facts.Alpha);
    // Holds for pictures without an embedded profile, so a fixture that carries one cannot go
    // through this helper.
    EXPECT_EQ(json["icc"].Kind, Json::Type::Null);
    EXPECT_EQ(json["frames"].Number, facts.Frames);
    EXPECT_EQ(json["texts"]["palette"].String, palette);
    EXPECT_EQ(json["texts"]["pixels"].String, pixels);
    // Only the unit is checked here; the number in front of it is not compared.
    EXPECT_TRUE(json["texts"]["bytes"].String.ends_with(" Bytes")) << json["texts"]["bytes"].String;
    EXPECT_EQ(json["texts"]["bits"].String, bits);
    // The key itself has to be missing, which differs from the null that --palette gives for a
    // picture without a palette.
    EXPECT_FALSE(json.Has("palette")) << "only with --palette";
    // An expected palette text that is empty means a picture without a palette: both fields are
    // null and, although -o was given, not even the folder is made.
    if (palette.empty()) {
        EXPECT_EQ(json["palette_entries"].Kind, Json::Type::Null);
        EXPECT_EQ(json["sheet"].Kind, Json::Type::Null);
        EXPECT_FALSE(std::filesystem::exists(dir / "out")) << "no sheet without a palette";
    } else {
        // The number is a double, and to_string would turn 3 into "3.000000"; the cast makes it
        // "3", to match "3 Palettes".
        EXPECT_EQ(std::to_string(static_cast<int>(json["palette_entries"].Number)) + " Palettes",
                  palette);
        // A single image writes straight into the -o folder; several images each get a folder
        // inside it, as a later test shows.
        EXPECT_EQ(json["sheet"].String, "out/palette.bmp");
        vcl::TBitmap sheet;
        // Loading the sheet proves that it is a readable picture and not just a file of that name.
        // Its size is the same for every palette tried here, from 2 entries to 256.
        vcl::LoadPictureFromFile((dir / "out/palette.bmp").string(), sheet);
        EXPECT_EQ(sheet.Width(), 260);
        EXPECT_EQ(sheet.Height(), 200);
    }
    return json;
}

TEST(InfoCommand, BmpOfEveryBitDepthIsDescribed) {
    struct Row {
        vcl::TPixelFormat Format;
        int PaletteSize;
        const char* Palette;
        const char* Bits;
    };
    // The 15-bit format is expected as 16 bits, because its pixels take two bytes each. The
    // palette size of 0 is ignored by the fixture writer for formats without a palette.
    const Row rows[] = {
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
        // A new folder for each row: a sheet left by the 1-bit row would otherwise break the check
        // that the 15-bit row writes nothing.
        fixtures::TempFolder dir;
        WriteBmpFixture(dir / "in.bmp", row.Format, row.PaletteSize);
        const Json json = ExpectInfo(dir, "in.bmp", row.Palette, "6x4 Pixels", row.Bits);
        EXPECT_EQ(json["format"].String, "BMP");
    }
}

TEST(InfoCommand, PngAndJpegKindsAreDescribed) {
    struct Row {
        PngKind Kind;
        const char* Palette;
        const char* Bits;
    };
    // The bits text does not repeat the depth stored in the file: a 2-bit palette gives 4, 8-bit
    // and 16-bit grey both give 24, and 16-bit RGB gives 24 as well. Only the RGBA kind gives 32.
    const Row rows[] = {
        {PngKind::Palette8, "3 Palettes", "8 BitsPerPixel"},
        {PngKind::Palette2, "3 Palettes", "4 BitsPerPixel"},
        {PngKind::Grey8, "", "24 BitsPerPixel"},
        {PngKind::Grey16, "", "24 BitsPerPixel"},
        {PngKind::Rgb8, "", "24 BitsPerPixel"},
        {PngKind::Rgba8, "", "32 BitsPerPixel"},
        {PngKind::Rgb16, "", "24 BitsPerPixel"},
        {PngKind::Interlaced, "", "24 BitsPerPixel"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.Kind));
        fixtures::TempFolder dir;
        WritePngFixture(dir / "in.png", row.Kind);
        const Json json = ExpectInfo(dir, "in.png", row.Palette, "6x4 Pixels", row.Bits);
        EXPECT_EQ(json["format"].String, "PNG");
        // ExpectInfo compares alpha only with the toolkit's own answer, so this states the right
        // one independently. The fixture's alpha samples are all 255, which shows that the field
        // is about having the channel, not about any pixel being see-through.
        if (row.Kind == PngKind::Rgba8) {
            EXPECT_TRUE(json["alpha"].Bool) << "the file has alpha";
        }
    }
    fixtures::TempFolder dir;
    WriteJpegFixture(dir / "in.jpg", false);
    // ExpectInfo returns the record, so the caller can add the one check that depends on the kind
    // of file.
    EXPECT_EQ(ExpectInfo(dir, "in.jpg", "", "16x16 Pixels", "24 BitsPerPixel")["format"].String,
              "JPEG");
}

TEST(InfoCommand, TextLabelsEveryLine) {
    fixtures::TempFolder dir;
    WritePngFixture(dir / "in.png", PngKind::Palette8);
    const auto run = RunTool(dir.Path(), {"info", "in.png"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string size = std::to_string(std::filesystem::file_size(dir / "in.png"));
    // Everything before the "bytes text" line must match exactly, labels, order and padding
    // included: values start after 17 columns. Were that label missing, find would return npos,
    // substr would keep the whole output and the comparison would fail.
    EXPECT_EQ(run.Out.substr(0, run.Out.find("bytes text")),
              "file             in.png\n"
              "format           PNG\n"
              "file bytes       " +
                  size +
                  "\n"
                  "width            6\n"
                  "height           4\n"
                  "color type       palette\n"
                  "bits per sample  8\n"
                  "alpha            no\n"
                  "transparent      none\n"
                  "icc profile      none\n"
                  "frames           1\n"
                  "palette entries  3\n"
                  "palette text     3 Palettes\n"
                  "pixels text      6x4 Pixels\n");
    // The sheet is "none" even though this picture has a palette, because no -o was given.
    EXPECT_TRUE(run.Out.ends_with("bits text        8 BitsPerPixel\nsheet            none\n"))
        << run.Out;
    // The input must still be alone in the folder, so describing a picture leaves no file behind.
    EXPECT_TRUE(FolderEntries(dir.Path()) == std::vector<std::string>{"in.png"});
}

// Entries 0 and 1 hold the left and right halves (12 pixels each); entry 2 is unused.
TEST(InfoCommand, PaletteListsEveryEntryWithItsPixels) {
    fixtures::TempFolder dir;
    WritePngFixture(dir / "in.png", PngKind::Palette8);
    // The second picture has no palette and shares the run, to check how --palette reports such a
    // picture next to one that has entries.
    WritePngFixture(dir / "rgb.png", PngKind::Rgb8);
    const auto run = RunTool(dir.Path(), {"info", "in.png", "rgb.png", "--palette", "--json"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const Json json = ParseJson(run.Out);
    const Json& palette = json.Array[0]["palette"];
    // An ASSERT, because the entries are indexed below. The size is 3 and not 2: an entry that no
    // pixel uses is listed too, with a count of zero.
    ASSERT_EQ(palette.Array.size(), 3u);
    // The fixture's first two entries in hex: 10, 20, 30 is 0A 14 1E and 200, 100, 50 is C8 64 32.
    const char* colors[] = {"#0A141E", "#C86432"};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(palette.Array[i]["index"].Number, static_cast<double>(i));
        EXPECT_EQ(palette.Array[i]["color"].String, colors[i]);
        EXPECT_EQ(palette.Array[i]["count"].Number, 12);
    }
    EXPECT_EQ(palette.Array[2]["count"].Number, 0);
    EXPECT_EQ(json.Array[1]["palette"].Kind, Json::Type::Null) << "a picture without one";

    const auto text = RunTool(dir.Path(), {"info", "in.png", "--palette"});
    // The newlines at both ends make this match a whole line and not a part of one.
    EXPECT_NE(text.Out.find("\nindex 0          #0A141E 12 pixels\n"), std::string::npos)
        << text.Out;
}

TEST(InfoCommand, SeveralImagesWriteTheirSheetsIntoFoldersOfTheirOwn) {
    fixtures::TempFolder dir;
    std::filesystem::create_directories(dir / "a");
    WritePngFixture(dir / "pic.png", PngKind::Palette8);
    // Same file name as the picture above but in another folder, so both would claim the output
    // folder `pic`.
    WritePngFixture(dir / "a/pic.png", PngKind::Palette2);
    WritePngFixture(dir / "rgb.png", PngKind::Rgb8);
    const auto run = RunTool(dir.Path(), {"info", "pic.png", "a/pic.png", "rgb.png", "-o", "out",
                                          "--format", "png", "--json"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The whole error output is compared: the clash gives one note and nothing else, and the
    // status above stays 0.
    EXPECT_EQ(run.Err,
              "hgm: a/pic.png: note: its outputs go to out/pic-2, since the name pic is "
              "taken\n");
    const Json json = ParseJson(run.Out);
    EXPECT_EQ(json.Array[0]["sheet"].String, "out/pic/palette.png");
    EXPECT_EQ(json.Array[1]["sheet"].String, "out/pic-2/palette.png");
    EXPECT_EQ(json.Array[2]["sheet"].Kind, Json::Type::Null);
    // Exactly two folders: rgb.png has no palette, hence no sheet and no folder either.
    EXPECT_EQ(FolderEntries(dir / "out"), (std::vector<std::string>{"pic", "pic-2"}));
    // The first bytes of the PNG signature show that --format changes the encoding and not only
    // the extension.
    EXPECT_EQ(ReadFile(dir / "out/pic-2/palette.png").substr(0, 4), "\x89PNG");
}

TEST(InfoCommand, IccIsTheEmbeddedProfilesDescription) {
    const codectest::Bytes profile = NamedIccProfile("Fixture Wide Gamut");
    codectest::PngFixture png = codectest::MakePngFixture(2, 2, PNG_COLOR_TYPE_RGB, 8);
    // 2 x 2 pixels of three samples make 12; the JPEG below needs 8 * 8 * 3 = 192 for the same
    // reason.
    png.samples.assign(12, 7);
    png.iccProfile = profile;
    codectest::JpegFixture jpeg;
    jpeg.width = 8;
    jpeg.height = 8;
    jpeg.samples.assign(8 * 8 * 3, 100);
    jpeg.iccProfile = profile;
    codectest::Bytes broken = profile;
    // Half a profile still begins like a real one, but its end is missing, so no description
    // should be reported from it.
    broken.resize(profile.size() / 2);
    codectest::JpegFixture cut = jpeg;  // libpng would refuse to write it
    cut.iccProfile = broken;
    const struct {
        const char* name;
        codectest::Bytes file;
        const char* icc;  // null: none
    } rows[] = {
        {"profile.png", codectest::EncodePng(png), "Fixture Wide Gamut"},
        {"profile.jpg", codectest::EncodeJpeg(jpeg), "Fixture Wide Gamut"},
        {"damaged.jpg", codectest::EncodeJpeg(cut), nullptr},
    };
    fixtures::TempFolder dir;
    std::vector<std::string> args{"info", "--json"};
    for (const auto& row : rows) {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the tool runs.
        std::ofstream(dir / row.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(row.file.data()),
                   static_cast<std::streamsize>(row.file.size()));
        // All the files go into one run in row order, which lets record i be compared with row i
        // below.
        args.push_back(row.name);
    }
    const auto run = RunTool(dir.Path(), args);
    const Json json = ParseJson(run.Out);
    // One record a row, the damaged profile's included: a profile that cannot be used costs the
    // picture its description but not its record. The loop below indexes by row, so a short list
    // has to stop the test here.
    ASSERT_EQ(json.Array.size(), std::size(rows)) << run.Err;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        const Json& icc = json.Array[i]["icc"];
        if (rows[i].icc == nullptr) {
            EXPECT_EQ(icc.Kind, Json::Type::Null);
        } else {
            EXPECT_EQ(icc.String, rows[i].icc);
        }
    }
    const auto text = RunTool(dir.Path(), {"info", "profile.jpg"});
    EXPECT_NE(text.Out.find("\nicc profile      Fixture Wide Gamut\n"), std::string::npos)
        << text.Out;
}

TEST(InfoCommand, TheTransparentIndexOfAGifIsReported) {
    // Both files come from this lambda and differ only in the transparent index, so any difference
    // in the answers is due to it. The four pixels use each of the four palette entries once.
    const auto gif = [](std::optional<int> transparent) {
        codectest::GifFixture fixture;
        fixture.width = 2;
        fixture.height = 2;
        fixture.palette = codectest::GifRamp(4);
        codectest::GifFrame frame;
        frame.width = 2;
        frame.height = 2;
        frame.transparent = transparent;
        frame.indices = {0, 1, 2, 3};
        fixture.frames.push_back(frame);
        return codectest::EncodeGif(fixture);
    };
    const struct {
        const char* name;
        codectest::GifBytes file;
        std::optional<int> index;
    } rows[] = {{"clear.gif", gif(2), 2}, {"solid.gif", gif(std::nullopt), std::nullopt}};
    fixtures::TempFolder dir;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFile(dir / row.name, std::string(row.file.begin(), row.file.end()));
        const Json json = ParseOnlyRecord(RunTool(dir.Path(), {"info", row.name, "--json"}).Out);
        const std::string text = RunTool(dir.Path(), {"info", row.name}).Out;
        // A transparent index also makes `alpha` true. Without one the JSON has null where the
        // text says "none".
        if (row.index) {
            EXPECT_EQ(json["transparent_index"].Number, *row.index);
            EXPECT_TRUE(json["alpha"].Bool);
            EXPECT_NE(text.find("\ntransparent      index 2\n"), std::string::npos) << text;
        } else {
            EXPECT_EQ(json["transparent_index"].Kind, Json::Type::Null);
            EXPECT_NE(text.find("\ntransparent      none\n"), std::string::npos) << text;
        }
    }
}

}  // namespace
// --header reads what the header says and stops: a picture whose pixels are cut off is
// described (and says it was not decoded) where the full decode refuses it; --palette, which
// counts pixels, cannot go with it.
TEST(InfoCommand, HeaderReadsTheHeaderOnlyAndSaysSo) {
    fixtures::TempFolder dir;
    WritePngFixture(dir / "whole.png", PngKind::Rgb8);
    std::ifstream in(dir / "whole.png", std::ios::binary);
    // With braces this is a string built from two iterators; with parentheses the line could be
    // read as a function declaration.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Makes sure that keeping 50 bytes really shortens the file. The signature (8) and the IHDR
    // chunk (25) end at byte 33, so the cut leaves the header whole.
    ASSERT_GT(bytes.size(), 60u);
    std::ofstream(dir / "cut.png", std::ios::binary) << bytes.substr(0, 50);  // IHDR and no more

    // The counterpart to the loop below: the cut file fails without --header, so its success there
    // is due to the option.
    const auto refused = RunTool(dir.Path(), {"info", "cut.png"});
    EXPECT_NE(refused.Status, 0) << "the full decode finds the cut";
    // The complete file goes through the same checks: it too must be marked as not decoded, since
    // that depends on the option and not on the damage.
    for (const char* file : {"whole.png", "cut.png"}) {
        SCOPED_TRACE(file);
        const auto run = RunTool(dir.Path(), {"info", "--header", "--json", file});
        ASSERT_EQ(run.Status, 0) << run.Err;
        Json json = ParseOnlyRecord(run.Out);
        EXPECT_EQ(json["width"].Number, 6);
        EXPECT_EQ(json["height"].Number, 4);
        EXPECT_EQ(json["texts"]["pixels"].String, "6x4 Pixels");
        // Presence and kind are checked before the value, so that a missing or null field cannot
        // pass for false.
        ASSERT_TRUE(json.Has("pixels_decoded"));
        EXPECT_EQ(json["pixels_decoded"].Kind, Json::Type::Bool);
        EXPECT_FALSE(json["pixels_decoded"].Bool);
        const auto text = RunTool(dir.Path(), {"info", "--header", file});
        EXPECT_NE(text.Out.find("not decoded"), std::string::npos) << text.Out;
    }
    const auto full = RunTool(dir.Path(), {"info", "--json", "whole.png"});
    ASSERT_EQ(full.Status, 0) << full.Err;
    EXPECT_FALSE(ParseOnlyRecord(full.Out).Has("pixels_decoded")) << "only with --header";
    const auto both = RunTool(dir.Path(), {"info", "--header", "--palette", "whole.png"});
    // Status 2 marks options that do not go together, unlike the 1 that an unreadable picture
    // gives. whole.png is intact, so the file cannot be the reason.
    EXPECT_EQ(both.Status, 2);
    EXPECT_NE(both.Err.find("--header does not decode"), std::string::npos) << both.Err;
}

}  // namespace hgm_test

namespace hgm_test {
namespace {

// With --palette the CSV is the palettes', a row an entry with its pixels; a picture without a
// palette has no rows, and one that cannot be read its row with the error.
TEST(InfoCommand, PaletteCsvIsARowAnEntry) {
    // gone.bmp is never written. Its failure makes the status 1, yet the rows of the other
    // pictures still have to come out.
    fixtures::TempFolder dir;
    WriteBmpFixture(dir / "two.bmp", vcl::pf8bit, 2);
    WritePngFixture(dir / "rgb.png", PngKind::Rgb8);
    const auto run =
        RunTool(dir.Path(), {"info", "--palette", "--csv", "two.bmp", "rgb.png", "gone.bmp"});
    EXPECT_EQ(run.Status, 1);
    // Cuts the output at each newline and drops anything after the last one, so a final row
    // without its newline would be missing from the count.
    const auto rows = [&] {
        std::vector<std::string> lines;
        std::size_t at = 0;
        for (std::size_t end; (end = run.Out.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(run.Out.substr(at, end - at));
        return lines;
    }();
    // One heading, two rows for two.bmp, none for rgb.png and one for gone.bmp. Being an ASSERT,
    // it also guards the indexing below.
    ASSERT_EQ(rows.size(), 4U) << run.Out;
    EXPECT_EQ(rows[0], "file,index,color,count,error");
    // The colour is left open after its #. The end ",12," is the 12 pixels of one half followed by
    // an empty error field.
    EXPECT_TRUE(rows[1].starts_with("two.bmp,0,#") && rows[1].ends_with(",12,")) << rows[1];
    EXPECT_TRUE(rows[2].starts_with("two.bmp,1,#") && rows[2].ends_with(",12,")) << rows[2];
    // Index, colour and count are empty, so the message falls in the fifth column, under `error`.
    EXPECT_TRUE(rows[3].starts_with("gone.bmp,,,,cannot open")) << rows[3];
}

}  // namespace
}  // namespace hgm_test
