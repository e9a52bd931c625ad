// `hgm info` and the library's DescribeFile say the same of every file, and both say what
// DescribeBitmap says of the whole decoded bitmap: the description streams the picture past and
// never holds it, so it could drift from what the bitmap shows. Run over the fuzz seeds, which hold
// every form and variant the readers take (palettes, grey, 16-bit, alpha, several pages or frames,
// profiles) and a few they refuse, and over the readers' test files, one of which gives a warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hgm/picture_info.h"
#include "mini_json.h"
#include "tool_runner.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/icc_profile.h"
#include "vcl/picture_file.h"

namespace hgm_test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Seeds() {
    std::vector<std::string> files;
    for (const char* folder : {"fuzz/corpus/bmp", "fuzz/corpus/png", "fuzz/corpus/jpeg",
                               "fuzz/corpus/tiff", "fuzz/corpus/webp", "fuzz/corpus/gif",
                               "fuzz/corpus/pnm", "fuzz/corpus/heif", "tests/vcl/codecs/files"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(HGM_SOURCE_DIR) / folder)) {
            files.push_back(fs::relative(entry.path(), HGM_SOURCE_DIR).string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string Hex(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", rgb);
    return text;
}

// The text record of each file, label -> value, in the order printed.
std::map<std::string, std::map<std::string, std::string>> TextRecords(const std::string& out) {
    std::map<std::string, std::map<std::string, std::string>> records;
    std::string file;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.starts_with("== ")) continue;
        const std::string label = line.substr(0, std::min<std::size_t>(17, line.size()));
        const std::string value = line.size() > 17 ? line.substr(17) : "";
        const std::string key = label.substr(0, label.find_last_not_of(' ') + 1);
        if (key == "file") file = value;
        records[file][key] = value;
    }
    return records;
}

// Each "hgm: FILE: warning: REASON" line, by file.
std::map<std::string, std::vector<std::string>> Warnings(const std::string& err) {
    std::map<std::string, std::vector<std::string>> warnings;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find(": warning: ");
        if (!line.starts_with("hgm: ") || at == std::string::npos) continue;
        warnings[line.substr(5, at - 5)].push_back(line.substr(at + 11));
    }
    return warnings;
}

void ExpectTheWholeBitmapSaysTheSame(const std::string& path, const hgm::PictureInfo& streamed) {
    vcl::TBitmap bitmap;
    const hgm::PictureInfo whole =
        hgm::DescribeBitmap(bitmap, vcl::LoadPictureFromFile(path, bitmap));
    EXPECT_EQ(whole.facts.Format, streamed.facts.Format);
    EXPECT_EQ(whole.facts.FileBytes, streamed.facts.FileBytes);
    EXPECT_EQ(whole.facts.Width, streamed.facts.Width);
    EXPECT_EQ(whole.facts.Height, streamed.facts.Height);
    EXPECT_EQ(whole.facts.IccProfile, streamed.facts.IccProfile);
    EXPECT_EQ(whole.warnings, streamed.warnings);
    EXPECT_EQ(whole.paletteText, streamed.paletteText);
    EXPECT_EQ(whole.pixelText, streamed.pixelText);
    EXPECT_EQ(whole.byteText, streamed.byteText);
    EXPECT_EQ(whole.bitText, streamed.bitText);
    EXPECT_EQ(whole.paletteEntries, streamed.paletteEntries);
    ASSERT_EQ(whole.palette.size(), streamed.palette.size());
    for (std::size_t e = 0; e < whole.palette.size(); ++e) {
        EXPECT_EQ(whole.palette[e].rgb, streamed.palette[e].rgb) << e;
        EXPECT_EQ(whole.palette[e].pixels, streamed.palette[e].pixels) << e;
    }
}

TEST(InfoAndLibrary, TheToolAndDescribeFileAgreeOnEveryFile) {
    const std::vector<std::string> files = Seeds();
    ASSERT_GT(files.size(), 50u);
    std::vector<std::string> args = {"info", "--palette", "-j", "4"};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<std::string> jsonArgs = args;
    jsonArgs.push_back("--json");
    const auto json = RunTool(HGM_SOURCE_DIR, jsonArgs);
    const auto text = RunTool(HGM_SOURCE_DIR, args);
    const Json records = ParseJson(json.Out);
    ASSERT_EQ(records.Array.size(), files.size()) << json.Err;
    const auto texts = TextRecords(text.Out);
    const auto warnings = Warnings(json.Err);
    EXPECT_FALSE(warnings.empty()) << json.Err;

    int described = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        SCOPED_TRACE(file);
        const Json& record = records.Array[i];
        ASSERT_EQ(record["file"].String, file);
        hgm::PictureInfo info;
        try {
            info = hgm::DescribeFile((fs::path(HGM_SOURCE_DIR) / file).string());
        } catch (const vcl::Exception& e) {
            ASSERT_TRUE(record.Has("error")) << "DescribeFile refuses it: " << e.what();
            const std::string reason = e.what();
            EXPECT_TRUE(reason.ends_with(": " + record["error"].String))
                << reason << " | " << record["error"].String;
            EXPECT_FALSE(texts.count(file));
            continue;
        }
        ASSERT_FALSE(record.Has("error")) << record["error"].String;
        ++described;
        ExpectTheWholeBitmapSaysTheSame((fs::path(HGM_SOURCE_DIR) / file).string(), info);
        const vcl::TPictureFacts& f = info.facts;
        using K = Json::Type;
        for (const auto& [key, kind] : std::map<std::string, K>{{"format", K::String},
                                                                {"file_bytes", K::Number},
                                                                {"width", K::Number},
                                                                {"height", K::Number},
                                                                {"color_type", K::String},
                                                                {"bits_per_sample", K::Number},
                                                                {"alpha", K::Bool},
                                                                {"frames", K::Number}}) {
            EXPECT_EQ(record[key].Kind, kind) << key;
        }
        EXPECT_EQ(record["format"].String, vcl::PictureFormatName(f.Format));
        EXPECT_EQ(record["file_bytes"].Number, f.FileBytes);
        EXPECT_EQ(record["width"].Number, f.Width);
        EXPECT_EQ(record["height"].Number, f.Height);
        EXPECT_EQ(record["color_type"].String, vcl::ColorTypeName(f.ColorType));
        EXPECT_EQ(record["bits_per_sample"].Number, f.BitsPerSample);
        EXPECT_EQ(record["alpha"].Bool, f.Alpha);
        if (info.alpha) {
            EXPECT_EQ(record["transparent_pixels"].Number, info.alpha->transparent);
            EXPECT_EQ(record["translucent_pixels"].Number, info.alpha->translucent);
            EXPECT_EQ(record["opaque"].Bool, info.alpha->Opaque());
        } else {
            EXPECT_FALSE(record.Has("opaque"));
            EXPECT_FALSE(record.Has("transparent_pixels"));
        }
        EXPECT_EQ(record["frames"].Number, f.Frames);
        if (f.TransparentIndex) {
            EXPECT_EQ(record["transparent_index"].Number, *f.TransparentIndex);
        } else {
            EXPECT_EQ(record["transparent_index"].Kind, Json::Type::Null);
        }
        const auto icc = vcl::IccProfileDescription(f.IccProfile);
        if (icc) {
            EXPECT_EQ(record["icc"].String, *icc);
        } else {
            EXPECT_EQ(record["icc"].Kind, Json::Type::Null);
        }
        EXPECT_EQ(record["texts"]["palette"].String, info.paletteText);
        EXPECT_EQ(record["texts"]["pixels"].String, info.pixelText);
        EXPECT_EQ(record["texts"]["bytes"].String, info.byteText);
        EXPECT_EQ(record["texts"]["bits"].String, info.bitText);
        if (info.paletteEntries) {
            EXPECT_EQ(record["palette_entries"].Number, *info.paletteEntries);
        } else {
            EXPECT_EQ(record["palette_entries"].Kind, Json::Type::Null);
        }
        const Json& palette = record["palette"];
        if (info.palette.empty()) {
            EXPECT_EQ(palette.Kind, Json::Type::Null);
        } else {
            ASSERT_EQ(palette.Array.size(), info.palette.size());
            for (std::size_t e = 0; e < info.palette.size(); ++e) {
                EXPECT_EQ(palette.Array[e]["index"].Number, info.palette[e].index);
                EXPECT_EQ(palette.Array[e]["color"].String, Hex(info.palette[e].rgb));
                EXPECT_EQ(palette.Array[e]["count"].Number, info.palette[e].pixels);
            }
        }
        const auto warned = warnings.find(file);
        EXPECT_EQ(warned == warnings.end() ? std::vector<std::string>{} : warned->second,
                  info.warnings);

        ASSERT_TRUE(texts.count(file));
        const auto& t = texts.at(file);
        EXPECT_EQ(t.at("format"), vcl::PictureFormatName(f.Format));
        EXPECT_EQ(t.at("file bytes"), std::to_string(f.FileBytes));
        EXPECT_EQ(t.at("width"), std::to_string(f.Width));
        EXPECT_EQ(t.at("height"), std::to_string(f.Height));
        EXPECT_EQ(t.at("color type"), vcl::ColorTypeName(f.ColorType));
        EXPECT_EQ(t.at("bits per sample"), std::to_string(f.BitsPerSample));
        EXPECT_EQ(t.at("alpha") == "no", !f.Alpha) << t.at("alpha");
        EXPECT_EQ(t.at("alpha") == "opaque", info.alpha && info.alpha->Opaque()) << t.at("alpha");
        EXPECT_EQ(t.at("frames"), std::to_string(f.Frames));
        EXPECT_EQ(t.at("icc profile"), icc.value_or("none"));
        EXPECT_EQ(t.at("palette entries"),
                  info.paletteEntries ? std::to_string(*info.paletteEntries) : "none");
        EXPECT_EQ(t.at("palette text"), info.paletteText);
        EXPECT_EQ(t.at("pixels text"), info.pixelText);
        EXPECT_EQ(t.at("bytes text"), info.byteText);
        EXPECT_EQ(t.at("bits text"), info.bitText);
        for (const auto& entry : info.palette) {
            const std::string line = t.at("index " + std::to_string(entry.index));
            EXPECT_TRUE(
                line.starts_with(Hex(entry.rgb) + " " + std::to_string(entry.pixels) + " pixel"))
                << line;
        }
    }
    EXPECT_GT(described, 50);
}

}  // namespace
}  // namespace hgm_test
