/*
 * Writes one image's distinct colour count as JSON, text or CSV, with its most frequent or its
 * dominant colours when it was built with them. Each constructor fills at most one of the two
 * lists, and the setters add optional notes on frame, region, alpha and depth. The writers only
 * read that state, so the setters have to run before them.
 */
#include "records/colors_record.h"

#include <charconv>
#include <cstdio>

#include "cli/alpha_option.h"
#include "cli/depth_option.h"
#include "text/csv.h"
#include "text/file_names.h"

namespace hgm::cli {
namespace {

// A picture with no counted pixels gives 0.0 instead of dividing zero by zero; 3 of 8 pixels give
// 0.375.
double Share(const ColorCount& c, std::uint64_t pixels) {
    return pixels == 0 ? 0.0 : static_cast<double>(c.count) / static_cast<double>(pixels);
}

// The shortest text that reads back as the same number, as the JSON output writes it.
std::string ShortestNumber(double value) {
    // The shortest form of a double takes at most 24 characters, so 32 are enough and the error
    // code is not looked at. to_chars writes no terminating null, hence the string made from two
    // pointers.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return {buffer, end};
}

// A share as a percentage of two decimals; one too small to show so is "<0.01%", never "0.00%".
std::string PercentText(double share) {
    // 0.00005 is 0.005%, where two decimals begin to round up to 0.01: 0.00004 gives "<0.01%",
    // 0.00006 gives "0.01%", and an exact zero still gives "0.00%".
    if (share > 0.0 && share < 0.00005) return "<0.01%";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", 100.0 * share);
    return text;
}

}  // namespace

ColorsRecord::ColorsRecord(std::string file, std::int32_t colors)
    : file_(std::move(file)), colors_(colors) {}

// The list is kept together with its pixel total, which the writers divide by to get each share.
ColorsRecord::ColorsRecord(std::string file, const TopColors& top)
    : file_(std::move(file)), colors_(top.distinct), top_(top) {}

ColorsRecord::ColorsRecord(std::string file, std::int32_t colors,
                           std::vector<DominantColor> dominant)
    : file_(std::move(file)), colors_(colors), dominant_(std::move(dominant)) {}

void ColorsRecord::WriteJson(tools::JsonWriter& json) const {
    json.BeginObject();
    AddFileName(json, file_);
    // Colors() puts the deep count, when there is one, ahead of the count given to the
    // constructor.
    json.Key("colors").Int(Colors());
    WriteDepthJson(json, deep_);
    if (frame_) frame_->WriteJson(json);
    if (region_) region_->WriteJson(json);
    if (counted_) json.Key("pixels").Int(static_cast<std::int64_t>(*counted_));
    WriteAlphaShareJson(json, alpha_);
    if (top_) {
        json.Key("top").BeginArray();
        for (const auto& c : top_->top) {
            json.BeginObject().Key("color").String(TopHex(c.color));
            json.Key("count").Int(static_cast<std::int64_t>(c.count));
            json.Key("share").Number(Share(c, top_->pixels)).EndObject();
        }
        json.EndArray();
    }
    if (dominant_) {
        json.Key("dominant").BeginArray();
        for (const auto& c : *dominant_) {
            json.BeginObject().Key("color").String(HexColor(c.color));
            json.Key("pixels").Int(static_cast<std::int64_t>(c.pixels));
            // A dominant colour brings its own share, while a top colour's is worked out from its
            // count.
            json.Key("share").Number(c.share).EndObject();
        }
        json.EndArray();
    }
    json.EndObject();
}

std::string ColorsRecord::Text(bool) const {
    std::string levels = DepthLine(deep_);
    // The last character goes so that the depth note stays a field of the first line; pop_back on
    // an empty string is undefined, hence the test.
    if (!levels.empty()) levels.pop_back();
    std::string text = std::to_string(Colors()) + "\t" + TextName(file_) +
                       (levels.empty() ? std::string() : "\t" + levels) +
                       (frame_ ? "\t" + frame_->Text() : std::string()) +
                       (region_ ? "\t" + region_->Text() : std::string());
    if (alpha_) {
        std::string line = AlphaShareLine(alpha_, counted_);
        line.pop_back();
        text += "\t" + line;
    }
    text += "\n";
    if (top_) {
        for (const auto& c : top_->top) {
            // Room for the longest row: 20 digits of count, nine characters of #RRGGBBAA,
            // "100.00%", the separators and the null.
            char line[64];
            std::snprintf(line, sizeof line, "%llu\t%s\t%s\n",
                          static_cast<unsigned long long>(c.count), TopHex(c.color).c_str(),
                          PercentText(Share(c, top_->pixels)).c_str());
            text += line;
        }
    }
    if (dominant_) {
        for (const auto& c : *dominant_) {
            char line[64];
            std::snprintf(line, sizeof line, "%llu\t%s\t%s\n",
                          static_cast<unsigned long long>(c.pixels), HexColor(c.color).c_str(),
                          PercentText(c.share).c_str());
            text += line;
        }
    }
    return text;
}

// With a list there is one row per colour, ranked from 1 in list order, and an empty list gives no
// rows; without one, a single row holds the count, then the levels if depth was set.
std::string ColorsRecord::CsvRows() const {
    const std::string file = CsvFileFields(file_, frame_);
    std::string rows;
    if (dominant_) {
        std::size_t rank = 0;
        for (const auto& c : *dominant_) {
            rows += file + "," + std::to_string(++rank) + "," + HexColor(c.color) + "," +
                    std::to_string(c.pixels) + "," + ShortestNumber(c.share) + "\n";
        }
        return rows;
    }
    if (!top_) {
        return file + "," + std::to_string(Colors()) +
               (deep_ ? "," + std::to_string(deep_->levels) : std::string()) + "\n";
    }
    std::size_t rank = 0;
    for (const auto& c : top_->top) {
        // The share keeps its full precision here: one pixel of three is 0.3333333333333333, where
        // the text shows 33.33%.
        rows += file + "," + std::to_string(++rank) + "," + TopHex(c.color) + "," +
                std::to_string(c.count) + "," + ShortestNumber(Share(c, top_->pixels)) + "\n";
    }
    return rows;
}

}  // namespace hgm::cli
