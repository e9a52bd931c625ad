/*
 * Describes one picture file as JSON, labelled text lines or CSV, from facts gathered beforehand;
 * nothing is read or decoded here. The three writers share facts_ and the optional frame note,
 * which SetFrame must supply before output. They treat missing facts differently: JSON uses null
 * or drops the key, text mostly says "none", and CSV leaves a field empty. Asking for the palette
 * adds to the JSON and text but replaces the CSV table with one of palette entries.
 */
#include "records/info_record.h"

#include <cstdio>

#include "cli/alpha_option.h"
#include "records/colors_record.h"
#include "text/csv.h"
#include "text/file_names.h"

namespace hgm::cli {
namespace {

// The label is padded to 17 characters so the values line up: "sheet" gets twelve spaces before
// its value. A label of 17 or more would run straight into the value.
std::string Line(const char* label, const std::string& value) {
    char head[32];
    std::snprintf(head, sizeof head, "%-17s", label);
    // With an empty value the padding would be left at the end of the line, so trailing spaces are
    // dropped. This also trims spaces that end the value itself.
    std::string line = head + value;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + "\n";
}

// "opaque" when every alpha value is 255, else how many pixels are not; "yes" when the rows
// did not carry the file's alpha or were not decoded.
std::string AlphaText(const vcl::TPictureFacts& f, const std::optional<AlphaShare>& share) {
    // The decoded share takes precedence over the file's alpha flag: a file that declares alpha
    // but is fully opaque reads "opaque", not "yes".
    if (share && share->Opaque()) return "opaque";
    if (share) {
        return std::to_string(share->transparent) + " transparent, " +
               std::to_string(share->translucent) + " translucent pixels";
    }
    return f.Alpha ? "yes" : "no";
}

}  // namespace

InfoRecord::InfoRecord(std::string file, InfoFacts facts)
    : file_(std::move(file)), facts_(std::move(facts)) {}

void InfoRecord::WriteJson(tools::JsonWriter& json) const {
    const auto& f = facts_.file;
    json.BeginObject();
    AddFileName(json, file_);
    json.Key("format").String(vcl::PictureFormatName(f.Format));
    json.Key("file_bytes").Int(static_cast<std::int64_t>(f.FileBytes));
    json.Key("width").Int(f.Width).Key("height").Int(f.Height);
    json.Key("color_type").String(vcl::ColorTypeName(f.ColorType));
    json.Key("bits_per_sample").Int(f.BitsPerSample);
    json.Key("alpha").Bool(f.Alpha);
    WriteAlphaShareJson(json, facts_.alpha);
    if (facts_.alpha) json.Key("opaque").Bool(facts_.alpha->Opaque());
    // The key stays with null when there is no such index, as do "icc", "palette_entries" and
    // "sheet". Keys such as "opaque", "frame" and "pixels_decoded" are instead left out when they
    // do not apply.
    json.Key("transparent_index");
    if (f.TransparentIndex) {
        json.Int(*f.TransparentIndex);
    } else {
        json.Null();
    }
    json.Key("icc");
    if (facts_.icc) {
        json.String(*facts_.icc);
    } else {
        json.Null();
    }
    json.Key("frames").Int(f.Frames);
    // Frames are stored from zero and shown from one, so a stored 1 is written as 2; Text does the
    // same.
    if (frame_) json.Key("frame").Int(frame_->frame + 1);
    if (frame_ && othersUnread_) json.Key("frames_read").Int(1);
    json.Key("palette_entries");
    if (facts_.paletteSize) {
        json.Int(*facts_.paletteSize);
    } else {
        json.Null();
    }
    json.Key("texts").BeginObject();
    json.Key("palette").String(facts_.texts.paletteText);
    json.Key("pixels").String(facts_.texts.pixelText);
    json.Key("bytes").String(facts_.texts.byteText);
    json.Key("bits").String(facts_.texts.bitText);
    json.EndObject();
    json.Key("sheet");
    if (facts_.sheet) {
        json.String(*facts_.sheet);
    } else {
        json.Null();
    }
    if (!facts_.pixelsDecoded) json.Key("pixels_decoded").Bool(false);
    // Three cases: no key when the palette was not asked for, null when it was but there is none,
    // otherwise an array. The text about the palette has the same key name but sits inside
    // "texts", so the two do not clash.
    if (facts_.paletteAsked) {
        json.Key("palette");
        if (facts_.palette) {
            json.BeginArray();
            for (const auto& entry : *facts_.palette) {
                json.BeginObject().Key("index").Int(entry.index);
                json.Key("color").String(HexColor(entry.rgb));
                json.Key("count").Int(static_cast<std::int64_t>(entry.pixels)).EndObject();
            }
            json.EndArray();
        } else {
            json.Null();
        }
    }
    json.EndObject();
}

std::string InfoRecord::Text(bool) const {
    const auto& f = facts_.file;
    std::string text = Line("file", TextName(file_));
    text += Line("format", vcl::PictureFormatName(f.Format));
    text += Line("file bytes", std::to_string(f.FileBytes));
    text += Line("width", std::to_string(f.Width));
    text += Line("height", std::to_string(f.Height));
    text += Line("color type", vcl::ColorTypeName(f.ColorType));
    text += Line("bits per sample", std::to_string(f.BitsPerSample));
    text += Line("alpha", AlphaText(f, facts_.alpha));
    text += Line("transparent",
                 f.TransparentIndex ? "index " + std::to_string(*f.TransparentIndex) : "none");
    text += Line("icc profile", facts_.icc ? *facts_.icc : "none");
    text += Line("frames", std::to_string(f.Frames));
    if (frame_) {
        text += Line("frame", std::to_string(frame_->frame + 1) + " of " +
                                  std::to_string(frame_->frames) +
                                  (othersUnread_ ? " (--header: the others are not read)" : ""));
    }
    text +=
        Line("palette entries", facts_.paletteSize ? std::to_string(*facts_.paletteSize) : "none");
    text += Line("palette text", facts_.texts.paletteText);
    text += Line("pixels text", facts_.texts.pixelText);
    text += Line("bytes text", facts_.texts.byteText);
    text += Line("bits text", facts_.texts.bitText);
    text += Line("sheet", facts_.sheet ? TextName(*facts_.sheet) : "none");
    if (!facts_.pixelsDecoded) text += Line("pixels", "not decoded (--header: the header only)");
    // Text looks at the palette itself, so asking for one that does not exist adds no line here.
    if (facts_.palette) {
        for (const auto& entry : *facts_.palette) {
            // A count takes at most 20 digits; with two spaces, "pixels" and the terminator that
            // leaves 19 characters for the colour.
            char value[48];
            std::snprintf(value, sizeof value, "%s %llu %s", HexColor(entry.rgb).c_str(),
                          static_cast<unsigned long long>(entry.pixels),
                          entry.pixels == 1 ? "pixel" : "pixels");
            // The temporary label lives until the call returns, and Line copies it, so passing its
            // c_str() is valid.
            text += Line(("index " + std::to_string(entry.index)).c_str(), value);
        }
    }
    return text;
}

std::string InfoRecord::CsvRows() const {
    if (facts_.paletteAsked) {
        std::string rows;
        // No palette means no rows at all, not a row with empty fields, so such a picture does not
        // appear in the table.
        if (!facts_.palette) return rows;
        for (const auto& entry : *facts_.palette) {
            rows += CsvFileFields(file_, frame_) + "," + std::to_string(entry.index) + "," +
                    HexColor(entry.rgb) + "," + std::to_string(entry.pixels) + "\n";
        }
        return rows;
    }
    const auto& f = facts_.file;
    // The order follows CsvHeader, which puts the size in bytes after the dimensions, unlike the
    // JSON. The alpha field is the file's own flag, not the result of looking at decoded pixels.
    return CsvFileFields(file_, frame_) + "," + vcl::PictureFormatName(f.Format) + "," +
           std::to_string(f.Width) + "," + std::to_string(f.Height) + "," +
           std::to_string(f.FileBytes) + "," + vcl::ColorTypeName(f.ColorType) + "," +
           std::to_string(f.BitsPerSample) + "," + (f.Alpha ? "true" : "false") + "," +
           (facts_.paletteSize ? std::to_string(*facts_.paletteSize) : "") + "\n";
}

}  // namespace hgm::cli
