// hgm report and hgm demo, end to end: a page and its data naming every image, per-image
// folders with safe, distinct names inside the report folder, and bad files listed, not fatal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "codec_fixtures.h"
#include "fault_fixtures.h"
#include "image_fixtures.h"
#include "mini_json.h"
#include "tool_runner.h"

namespace hgm_test {
namespace {

// The search resumes one character after each hit, so overlapping matches count: "aa" occurs twice
// in "aaa".
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The pictures' sections as the page's script builds them: every report-data/pictures-N.js
// hands its page's records to the page, each [index, file, folder, has a palette, counts,
// facts, statistics, top colours].
struct Sections {
    std::string text;  // the files as written
    std::vector<Json> records;
    std::vector<std::size_t> perPage;
};
enum Field : std::size_t { kIndex, kFile, kFolder, kPalette, kCounts, kFacts, kStats, kTop };
// The facts, in the order the page labels them.
enum Fact : std::size_t {
    kFormat,
    kFileSize,
    kColourType,
    kStoredDepth,
    kAlpha,
    kTransparentIndex,
    kFrames,
    kIcc,
    kPaletteText,
    kPixelText,
    kByteText,
    kBitText,
    kDistinct
};

Sections ReadSections(const std::filesystem::path& folder) {
    Sections sections;
    for (std::size_t n = 0;; ++n) {
        const auto file = folder / "report-data" / ("pictures-" + std::to_string(n + 1) + ".js");
        if (!std::filesystem::exists(file)) break;
        const std::string text = ReadFile(file);
        const std::string start = "hgmReportSections(" + std::to_string(n) + ", ";
        EXPECT_TRUE(text.starts_with(start)) << file;
        EXPECT_TRUE(text.ends_with(");\n")) << file;
        Json page = ParseJson(text.substr(start.size(), text.size() - start.size() - 3));
        sections.perPage.push_back(page.Array.size());
        for (Json& record : page.Array) sections.records.push_back(std::move(record));
        sections.text += text;
    }
    return sections;
}

const Json& Of(const Json& array, std::size_t at) {
    return array.Array.at(at);
}

// The page and its sections reference nothing outside the report folder: no URL appears, the
// only scripts are the page's own inline ones, every src of the page names a file of the folder
// by a relative path, and so does every picture of a section.
void ExpectSelfContained(const std::filesystem::path& folder, const std::string& page,
                         const Sections& sections) {
    // The script builds the table's rows itself; the markup before it is the page's.
    const std::string markup = page.substr(0, page.find("<script"));
    for (auto at = markup.find("src=\""); at != std::string::npos;
         at = markup.find("src=\"", at + 1)) {
        const auto end = markup.find('"', at + 5);
        const std::string src = markup.substr(at + 5, end - at - 5);
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / src)) << src;
    }
    for (const Json& record : sections.records) {
        const std::filesystem::path pictures = folder / Of(record, kFolder).String;
        for (const char* name : {"thumb.png", "red.png", "green.png", "blue.png", "bright.png"}) {
            EXPECT_TRUE(std::filesystem::is_regular_file(pictures / name)) << pictures / name;
        }
        EXPECT_EQ(std::filesystem::exists(pictures / "palette.png"),
                  Of(record, kPalette).Number == 1)
            << pictures;
    }
    for (const std::string& text : {page, sections.text}) {
        for (const char* url : {"http:", "https:", "ftp:", "file:", "//", "<script src", "<link",
                                "import(", "fetch(", "XMLHttpRequest", "url("}) {
            EXPECT_EQ(text.find(url), std::string::npos) << url;
        }
    }
    EXPECT_EQ(Count(page, "<script"), 2u) << "the table's data and the script";
}

// The records' values of one field, or of one fact.
std::vector<std::string> Texts(const Sections& sections, Field field,
                               std::optional<Fact> fact = std::nullopt) {
    std::vector<std::string> texts;
    for (const Json& record : sections.records) {
        const Json& value = fact ? Of(Of(record, field), *fact) : Of(record, field);
        texts.push_back(value.Kind == Json::Type::Number ? std::to_string(value.Number)
                                                         : value.String);
    }
    return texts;
}

std::size_t CountOf(const std::vector<std::string>& texts, const std::string& text) {
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

const std::vector<std::string> kImageOutputs = {
    "analysis.json", "blue.png", "bright.png", "green.png", "palette.png", "red.png", "thumb.png"};
const std::vector<std::string> kOutputsWithoutSheet = {"analysis.json", "blue.png", "bright.png",
                                                       "green.png",     "red.png",  "thumb.png"};

TEST(ReportCommand, PageShowsEveryImageAndEachGetsItsOwnSafeFolder) {
    fixtures::TempFolder dir;
    std::filesystem::create_directories(dir / "a");
    std::filesystem::create_directories(dir / "b");
    WritePngFixture(dir / "a/pic.png", PngKind::Palette8);
    WritePngFixture(dir / "b/pic.png", PngKind::Rgb8);
    WriteJpegFixture(dir / "photo.jpg", false);
    WriteBmpFixture(dir / "x <&>.bmp", vcl::pf8bit, 256);
    WritePngFixture(dir / "index.html.png", PngKind::Grey8);
    WriteTruncatedPng(dir / "cut.png");
    WritePngFixture(dir / "up.png", PngKind::Rgb8);
    std::filesystem::create_directories(dir / "work");
    const auto before = FolderEntries(dir.Path());

    const auto run = RunTool(
        dir / "work", {"report", "../a/pic.png", "../b/pic.png", "../photo.jpg", "../x <&>.bmp",
                       "../index.html.png", "../cut.png", "../up.png", "-o", "out", "-j", "3"});
    EXPECT_EQ(run.Status, 1) << "one image could not be read";
    EXPECT_EQ(run.Out, "out/index.html\n");
    // Names that had to change are reported before the images are; then the one failure.
    const std::string notes =
        "hgm: ../b/pic.png: note: its outputs go to out/pic-2, since the name pic is taken\n"
        "hgm: ../index.html.png: note: its outputs go to out/index.html-2, since the name "
        "index.html is taken\n";
    EXPECT_TRUE(run.Err.starts_with(notes + "hgm: ../cut.png: ")) << run.Err;
    EXPECT_EQ(Count(run.Err, "\n"), 3u) << run.Err;
    EXPECT_EQ(run.Err.find('\r'), std::string::npos) << "no progress line off a terminal";
    EXPECT_EQ(FolderEntries(dir.Path()), before) << "nothing is written outside the folder";

    const auto out = dir / "work/out";
    EXPECT_EQ(FolderEntries(out),
              (std::vector<std::string>{"index.html", "index.html-2", "photo", "pic", "pic-2",
                                        "report-data", "report-files.txt", "report.csv",
                                        "report.json", "up", "x"}));
    for (const char* folder : {"pic", "x"}) {
        EXPECT_EQ(FolderEntries(out / folder), kImageOutputs) << folder;
    }
    // A picture without a palette gets no sheet: the method leaves it unpainted.
    for (const char* folder : {"pic-2", "photo", "up", "index.html-2"}) {
        EXPECT_EQ(FolderEntries(out / folder), kOutputsWithoutSheet) << folder;
    }
    const Json analysis = ParseJson(ReadFile(out / "x/analysis.json"));
    EXPECT_EQ(analysis["file"].String, "../x <&>.bmp");
    EXPECT_EQ(analysis["palette"].String, "256 Palettes");
    EXPECT_EQ(analysis["colors"].Number, 2);
    EXPECT_EQ(analysis["red"].Array.size(), 256u);

    const std::string page = ReadFile(out / "index.html");
    const Sections sections = ReadSections(out);
    ExpectSelfContained(out, page, sections);
    EXPECT_EQ(Texts(sections, kFile),
              (std::vector<std::string>{"../a/pic.png", "../b/pic.png", "../photo.jpg",
                                        "../x <&>.bmp", "../index.html.png", "../up.png"}));
    EXPECT_EQ(page.find("x <&>"), std::string::npos) << "names are escaped in the page";
    EXPECT_NE(page.find("x &lt;&amp;&gt;"), std::string::npos);
    EXPECT_NE(page.find("../cut.png"), std::string::npos) << "the bad image is listed too";
    EXPECT_EQ(CountOf(Texts(sections, kPalette), "0.000000"), 4u)
        << "the others show no blank sheet";
    EXPECT_EQ(CountOf(Texts(sections, kFacts, kPaletteText), "256 Palettes"), 1u);
    EXPECT_EQ(Texts(sections, kFacts, kPixelText).at(3), "6x4 Pixels");
}

// A picture of known colours: 6 red, 4 green and 2 blue pixels in a row of 12.
void WriteThreeColourBmp(const std::filesystem::path& path) {
    WriteRgbBmp(path, 12, 1, [](int x, int) -> std::uint32_t {
        return x < 6 ? 0xFF0000 : x < 10 ? 0x00FF00 : 0x0000FF;
    });
}

TEST(ReportCommand, DataBesideThePageHoldsEachImagesRecords) {
    fixtures::TempFolder dir;
    WriteThreeColourBmp(dir / "three.bmp");
    WriteBmpFixture(dir / "pal, \"q\".bmp", vcl::pf8bit, 256);
    WriteTruncatedPng(dir / "cut.png");
    const auto run = RunTool(
        dir.Path(), {"report", "three.bmp", "cut.png", "pal, \"q\".bmp", "-o", "out", "-j", "2"});
    EXPECT_EQ(run.Status, 1);

    const Json report = ParseJson(ReadFile(dir / "out/report.json"));
    ASSERT_EQ(report.Array.size(), 3u) << "one object per image, in argument order";
    const Json& three = report.Array[0];
    EXPECT_EQ(three["file"].String, "three.bmp");
    EXPECT_EQ(three["info"]["format"].String, "BMP");
    EXPECT_EQ(three["info"]["width"].Number, 12);
    EXPECT_EQ(three["histogram"]["red"].Array.at(255).Number, 6);
    EXPECT_EQ(three["histogram"]["charts"]["bright"].String, "three/bright.png")
        << "paths are relative to the report folder";
    EXPECT_EQ(three["colors"]["colors"].Number, 3);
    const auto& top = three["colors"]["top"].Array;
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0]["color"].String, "#FF0000");
    EXPECT_EQ(top[0]["count"].Number, 6);
    EXPECT_EQ(top[2]["share"].Number, 2.0 / 12.0);
    EXPECT_FALSE(report.Array[1]["error"].String.empty());
    EXPECT_FALSE(report.Array[1]["error"].String.starts_with("cut.png")) << "as other records";
    EXPECT_FALSE(report.Array[1].Has("info"));
    EXPECT_EQ(report.Array[2]["info"]["palette_entries"].Number, 256);
    EXPECT_EQ(report.Array[2]["info"]["sheet"].String, "pal_q/palette.png");

    const std::string csv = ReadFile(dir / "out/report.csv");
    const std::string expectedStart =
        "file,format,width,height,file_bytes,colors,mean_bright,palette_entries,error,"
        "file_name_bytes\n"
        "three.bmp,BMP,12,1," +
        std::to_string(std::filesystem::file_size(dir / "three.bmp")) + ",3,85.00,,,\n";
    EXPECT_TRUE(csv.starts_with(expectedStart)) << csv;
    EXPECT_NE(csv.find("\ncut.png,,,,,,,," + report.Array[1]["error"].String + ",\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\n\"pal, \"\"q\"\".bmp\",BMP,6,4,"), std::string::npos) << csv;
    EXPECT_TRUE(csv.ends_with(",256,,\n")) << csv;

    // The summary table's data: a row per readable image, by its index in the arguments, a
    // column at a time; the failure listed with its reason; a section per readable image.
    const std::string page = ReadFile(dir / "out/index.html");
    EXPECT_NE(page.find("\"index\":[0,2],"), std::string::npos);
    EXPECT_NE(page.find("\"width\":[12,6],\"height\":[1,4],"), std::string::npos);
    EXPECT_NE(page.find("\"mean\":[85.00,"), std::string::npos);
    EXPECT_NE(page.find("<li id=\"img-2\">cut.png: "), std::string::npos);
    const Sections sections = ReadSections(dir / "out");
    EXPECT_EQ(Texts(sections, kIndex), (std::vector<std::string>{"0.000000", "2.000000"}));
    EXPECT_EQ(Texts(sections, kFolder), (std::vector<std::string>{"three", "pal_q"}));
    const Json& shownTop = Of(sections.records.at(0), kTop);
    ASSERT_EQ(shownTop.Array.size(), 3u) << "the top colours with counts and shares";
    EXPECT_EQ(Of(Of(shownTop, 0), 0).String, "#FF0000");
    EXPECT_EQ(Of(Of(shownTop, 0), 1).Number, 6);
    EXPECT_EQ(Of(Of(shownTop, 0), 2).String, "50.00%");
    const Json& bright = Of(Of(sections.records.at(0), kStats), 3);
    EXPECT_EQ(Of(bright, 2).String, "85.00") << "min, max, then the mean";
    EXPECT_EQ(Of(Of(sections.records.at(1), kFacts), kTransparentIndex).Kind, Json::Type::Null);
    // The interactive chart's counts as varints in base64: red has 6 at 0 (the green and blue
    // pixels), then zeros; bytes 6, 0, 0 are "BgAA".
    EXPECT_TRUE(Texts(sections, kCounts).at(0).starts_with("BgAA"));
    // The overview's outliers, linked to their sections: three colours are more than two.
    EXPECT_NE(page.find("<h3>most colours</h3>\n<ol>\n<li><a href=\"#img-1\">"), std::string::npos);
    EXPECT_NE(page.find("<h3>fewest colours</h3>\n<ol>\n<li><a href=\"#img-3\">"),
              std::string::npos);
}

// The JSON value as one comparable text, keys in order.
std::string Canonical(const Json& json) {
    std::ostringstream out;
    switch (json.Kind) {
        case Json::Type::Null:
            out << "null";
            break;
        case Json::Type::Bool:
            out << (json.Bool ? "true" : "false");
            break;
        case Json::Type::Number:
            out << json.Number;
            break;
        case Json::Type::String:
            out << '"' << json.String << '"';
            break;
        case Json::Type::Array:
            out << '[';
            for (const Json& item : json.Array) out << Canonical(item) << ',';
            out << ']';
            break;
        case Json::Type::Object:
            out << '{';
            for (const auto& [key, value] : json.Object)
                out << key << ':' << Canonical(value) << ',';
            out << '}';
            break;
    }
    return out.str();
}

// The report decodes each picture once, in bands that give its counts, colours, description and
// thumbnails as they pass; what it says of a picture must still be what each command says.
TEST(ReportCommand, RecordsEqualWhatEachCommandSays) {
    fixtures::TempFolder dir;
    std::vector<std::string> files;
    const auto add = [&files](const std::string& name) { files.push_back(name); };
    WriteBmpFixture(dir / "pal4.bmp", vcl::pf4bit, 16);
    add("pal4.bmp");
    WriteBmpFixture(dir / "pal8.bmp", vcl::pf8bit, 200);
    add("pal8.bmp");
    WriteRgbBmp(dir / "rgb.bmp", 33, 17,
                [](int x, int y) { return static_cast<std::uint32_t>(x * 7 + y * 0x10300); });
    add("rgb.bmp");
    for (const auto& [kind, name] :
         std::vector<std::pair<PngKind, std::string>>{{PngKind::Palette2, "pal2.png"},
                                                      {PngKind::Grey16, "grey16.png"},
                                                      {PngKind::Rgba8, "rgba.png"},
                                                      {PngKind::Interlaced, "interlaced.png"}}) {
        WritePngFixture(dir / name, kind);
        add(name);
    }
    WriteJpegFixture(dir / "photo.jpg", false);
    add("photo.jpg");
    // Large enough for many bands and, past 65536 pixels, the full colour table.
    WriteSizedPng(dir / "noise.png", 700, 400, true);
    add("noise.png");
    codectest::PngFixture profiled = codectest::MakePngFixture(3, 2, PNG_COLOR_TYPE_RGB, 8);
    profiled.samples.assign(18, 90);
    profiled.iccProfile = NamedIccProfile("Fixture Report Profile");
    const codectest::Bytes profiledFile = codectest::EncodePng(profiled);
    std::ofstream(dir / "profiled.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(profiledFile.data()),
               static_cast<std::streamsize>(profiledFile.size()));
    add("profiled.png");

    const auto command = [&](std::vector<std::string> args) {
        args.insert(args.end(), files.begin(), files.end());
        args.insert(args.end(), {"--json", "-j", "3"});
        const auto run = RunTool(dir.Path(), args);
        EXPECT_EQ(run.Status, 0) << run.Err;
        return ParseJson(run.Out);
    };
    const Json histograms = command({"histogram"});
    const Json colors = command({"colors", "--top", "10"});
    const Json infos = command({"info"});
    std::vector<std::string> reportArgs{"report"};
    reportArgs.insert(reportArgs.end(), files.begin(), files.end());
    reportArgs.insert(reportArgs.end(), {"-o", "out", "-j", "3"});
    ASSERT_EQ(RunTool(dir.Path(), reportArgs).Status, 0);
    const Json report = ParseJson(ReadFile(dir / "out/report.json"));
    ASSERT_EQ(report.Array.size(), files.size());

    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const Json& r = report.Array[i];
        for (const char* key :
             {"width", "height", "pixels", "red", "green", "blue", "bright", "stats"}) {
            EXPECT_EQ(Canonical(r["histogram"][key]), Canonical(histograms.Array[i][key])) << key;
        }
        EXPECT_EQ(Canonical(r["colors"]), Canonical(colors.Array[i]));
        for (const char* key : {"format", "width", "height", "color_type", "bits_per_sample",
                                "alpha", "icc", "palette_entries", "texts"}) {
            EXPECT_EQ(Canonical(r["info"][key]), Canonical(infos.Array[i][key])) << key;
        }
    }
    EXPECT_EQ(report.Array.back()["info"]["icc"].String, "Fixture Report Profile");
    // The page shows the profile among each picture's facts, "none" where there is none.
    const Sections sections = ReadSections(dir / "out");
    ASSERT_EQ(sections.records.size(), files.size());
    const auto icc = Texts(sections, kFacts, kIcc);
    EXPECT_EQ(icc.back(), "Fixture Report Profile");
    EXPECT_EQ(CountOf(icc, "none"), files.size() - 1);
    // And all else info knows: the stored depth, alpha and the frames, as info says them.
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const Json& facts = Of(sections.records[i], kFacts);
        const Json& info = infos.Array[i];
        EXPECT_EQ(Of(facts, kAlpha).String, info["alpha"].Bool ? "yes" : "no");
        EXPECT_EQ(
            Of(facts, kStoredDepth).String,
            std::to_string(static_cast<int>(info["bits_per_sample"].Number)) + " bits per sample");
        EXPECT_EQ(Of(facts, kColourType).String, info["color_type"].String);
        EXPECT_EQ(Of(facts, kFrames).String,
                  std::to_string(static_cast<int>(info["frames"].Number)));
    }
    EXPECT_EQ(CountOf(Texts(sections, kFacts, kAlpha), "yes"), 1u) << "rgba.png";
}

// The sections come in pages of 50, one script each; a name cannot end the page's scripts early.
TEST(ReportCommand, SectionsComeInPagesOfFifty) {
    fixtures::TempFolder dir;
    std::vector<std::string> args{"report", "-o", "out", "-q"};
    std::filesystem::create_directories(dir / "x<");
    for (int i = 0; i < 120; ++i) {
        // The last is "script>.bmp" in the folder "x<".
        const std::string name = i == 119 ? "x</script>.bmp" : "p" + std::to_string(i) + ".bmp";
        WriteBmpFixture(dir / name, vcl::pf24bit, 0);
        args.push_back(name);
    }
    ASSERT_EQ(RunTool(dir.Path(), args).Status, 0);
    const Sections sections = ReadSections(dir / "out");
    EXPECT_EQ(sections.perPage, (std::vector<std::size_t>{50, 50, 20}));
    EXPECT_EQ(Texts(sections, kFile).back(), "x</script>.bmp");
    const std::string page = ReadFile(dir / "out/index.html");
    EXPECT_EQ(Count(page, "</script>"), 2u) << "the table's data and the page's script";
    EXPECT_NE(page.find("\"x\\u003c/script>.bmp\""), std::string::npos);
}

// A link in the folder is a name taken, never a way out of it: the image's folder is named apart.
TEST(ReportCommand, AFolderThatIsALinkIsNotFollowed) {
    fixtures::TempFolder dir;
    WritePngFixture(dir / "pic.png", PngKind::Rgb8);
    std::filesystem::create_directories(dir / "out");
    std::filesystem::create_directories(dir / "elsewhere");
    std::filesystem::create_directory_symlink("../elsewhere", dir / "out/pic");
    const auto run = RunTool(dir.Path(), {"report", "pic.png", "-o", "out"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err,
              "hgm: pic.png: note: its outputs go to out/pic-2, since the name pic is taken\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "out/pic-2/red.png"));
    EXPECT_TRUE(FolderEntries(dir / "elsewhere").empty());
}

// A run into the folder of an earlier one replaces what that run wrote, and leaves alone every
// file it did not write: the reader's own, and what the record names that is not the report's.
TEST(ReportCommand, ARerunReplacesItsOwnEarlierOutputOnly) {
    fixtures::TempFolder dir;
    std::vector<std::string> first{"report", "-o", "out", "-q", "keep.png", "gone.png"};
    for (int i = 0; i < 60; ++i) {
        const std::string name = "p" + std::to_string(i) + ".bmp";
        WriteBmpFixture(dir / name, vcl::pf24bit, 0);
        first.push_back(name);
    }
    WritePngFixture(dir / "keep.png", PngKind::Rgb8);
    WritePngFixture(dir / "gone.png", PngKind::Palette8);
    ASSERT_EQ(RunTool(dir.Path(), first).Status, 0);
    ASSERT_TRUE(std::filesystem::exists(dir / "out/report-data/pictures-2.js"));
    ASSERT_TRUE(std::filesystem::exists(dir / "out/gone/palette.png"));
    // The reader's files: one beside the page, one in a picture's folder, one the record is
    // edited to name, outside the folder.
    std::ofstream(dir / "out/notes.txt") << "mine";
    std::ofstream(dir / "out/gone/mine.txt") << "mine";
    std::ofstream(dir / "outside.txt") << "mine";
    std::ofstream(dir / "out/report-files.txt", std::ios::app) << "../outside.txt\nnotes.txt/..\n";
    std::filesystem::create_directories(dir / "out/p1-gone");
    std::ofstream(dir / "out/p1-gone/red.png") << "not the report's";
    // A file it wrote that has since become a link is neither followed nor removed.
    std::filesystem::remove(dir / "out/p5/red.png");
    std::filesystem::create_symlink("../../outside.txt", dir / "out/p5/red.png");

    const auto run = RunTool(dir.Path(), {"report", "-o", "out", "keep.png", "p0.bmp"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const auto out = dir / "out";
    EXPECT_EQ(
        FolderEntries(out),
        (std::vector<std::string>{"gone", "index.html", "keep", "notes.txt", "p0", "p1-gone", "p5",
                                  "report-data", "report-files.txt", "report.csv", "report.json"}));
    EXPECT_EQ(FolderEntries(out / "p5"), std::vector<std::string>{"red.png"});
    EXPECT_TRUE(std::filesystem::is_symlink(out / "p5/red.png"));
    EXPECT_EQ(FolderEntries(out / "gone"), std::vector<std::string>{"mine.txt"});
    EXPECT_EQ(FolderEntries(out / "report-data"), std::vector<std::string>{"pictures-1.js"});
    EXPECT_EQ(FolderEntries(out / "keep"), kOutputsWithoutSheet);
    EXPECT_EQ(FolderEntries(out / "p1-gone"), std::vector<std::string>{"red.png"});
    EXPECT_TRUE(std::filesystem::exists(dir / "outside.txt"));
    const std::string record = ReadFile(out / "report-files.txt");
    EXPECT_NE(record.find("\nkeep/red.png\n"), std::string::npos) << record;
    EXPECT_EQ(record.find("gone/"), std::string::npos) << record;
    EXPECT_EQ(record.find("outside"), std::string::npos) << record;
    EXPECT_EQ(Count(record, "\n"), 1u + 2u * 6u + 4u) << record;
}

TEST(ReportCommand, SameResultsOnOneThreadAndOnMany) {
    fixtures::TempFolder dir;
    std::vector<std::string> args{"report"};
    for (std::size_t i = 0; i < 12; ++i) {
        const std::string name = "img" + std::to_string(i) + ".png";
        WritePngFixture(dir / name, kPngFixtures[i % std::size(kPngFixtures)].Kind);
        args.push_back(name);
    }
    auto one = args;
    one.insert(one.end(), {"-o", "one", "-j", "1"});
    auto many = args;
    many.insert(many.end(), {"-o", "many", "-j", "8"});
    ASSERT_EQ(RunTool(dir.Path(), one).Status, 0);
    ASSERT_EQ(RunTool(dir.Path(), many).Status, 0);
    EXPECT_EQ(ReadFile(dir / "one/index.html"), ReadFile(dir / "many/index.html"));
    EXPECT_EQ(ReadSections(dir / "one").text, ReadSections(dir / "many").text);
    for (int i = 0; i < 12; ++i) {
        const std::string json = "img" + std::to_string(i) + "/analysis.json";
        EXPECT_EQ(ReadFile(dir / "one" / json), ReadFile(dir / "many" / json)) << json;
    }
}

TEST(DemoCommand, GeneratesSamplesAndPrintsThePathOfTheirReport) {
    fixtures::TempFolder dir;
    const auto run = RunTool(dir.Path(), {"demo", "-o", "demo-out"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "demo-out/index.html\n");
    const std::string page = ReadFile(dir / "demo-out/index.html");
    const Sections sections = ReadSections(dir / "demo-out");
    ExpectSelfContained(dir / "demo-out", page, sections);
    EXPECT_NE(page.find("demo-out/demo-photo.png"), std::string::npos);
    EXPECT_NE(page.find("demo-out/demo-palette.bmp"), std::string::npos);
    EXPECT_EQ(Texts(sections, kFacts, kPaletteText).at(1), "64 Palettes");
    // The report page, not a list of files: its summary, a section each, the data beside it.
    EXPECT_NE(page.find("\"index\":[0,1],"), std::string::npos);
    EXPECT_EQ(sections.records.size(), 2u);
    EXPECT_EQ(Count(page, "<figure class=\"live total\""), 1u) << "the collection's";
    const Json report = ParseJson(ReadFile(dir / "demo-out/report.json"));
    ASSERT_EQ(report.Array.size(), 2u);
    EXPECT_EQ(report.Array[1]["info"]["palette_entries"].Number, 64);
    EXPECT_TRUE(ReadFile(dir / "demo-out/report.csv").starts_with("file,format,"));
    const Json photo = ParseJson(ReadFile(dir / "demo-out/demo-photo/analysis.json"));
    EXPECT_EQ(photo["pixels"].String, "640x480 Pixels");
    EXPECT_GT(photo["colors"].Number, 10000) << "photo-like: many distinct colours";
    const Json palette = ParseJson(ReadFile(dir / "demo-out/demo-palette/analysis.json"));
    EXPECT_EQ(palette["colors"].Number, 64);
}

}  // namespace
}  // namespace hgm_test
