/*
 * Turns the finished entries of a run into the text of one HTML page and of the script files that
 * carry its pictures' sections. Both public builders first reduce the entries to the indices of
 * the readable ones, and those indices, not row numbers, name a picture in links, table data and
 * section records alike. The page is assembled by helpers that each append to one string in
 * document order, so their calls must keep the nesting of the tags. Numbers and names travel as
 * JSON or as packed counts that the page's script reads by position or key, so a change of layout
 * here needs the same change in that script. Nothing here touches the disk.
 */
#include "report/report_page.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "hgm/channel_stats.h"
#include "hgm/hex_color.h"
#include "html_text.h"
#include "json_writer.h"
#include "records/colors_record.h"
#include "report/report_assets.h"
#include "text/base64.h"
#include "text/file_names.h"
#include "vcl/ascii_text.h"
#include "vcl/picture_sink.h"

namespace hgm::cli {
namespace {

using tools::HtmlEscape;

// Rounds to the given number of decimals, so Fixed(2.5, 2) gives "2.50". snprintf cuts a text
// longer than 63 characters instead of overrunning the buffer. The decimal sign follows the C
// locale, and TableData writes the result as a bare JSON number, which needs a point there.
std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The unit is chosen before rounding: 1023 gives "1023 B", 1536 gives "1.5 KiB", and 1048575, one
// byte short of a MiB, gives "1024.0 KiB". Larger sizes stay in MiB, however big.
std::string ByteSize(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " B";
    if (bytes < 1024 * 1024) return Fixed(static_cast<double>(bytes) / 1024, 1) + " KiB";
    return Fixed(static_cast<double>(bytes) / (1024.0 * 1024.0), 1) + " MiB";
}

// The index is the place among all the entries, failed ones included, so entry 0 is "img-1" and a
// failure between two pictures still uses up a number. That keeps the ids AppendFailures gives out
// apart from those AppendOutliers links to.
std::string SectionId(std::size_t index) {
    return "img-" + std::to_string(index + 1);
}

// A path inside the report folder as an attribute value: the folders' names are plain already.
std::string InFolder(const ReportEntry& e, const char* name) {
    return HtmlEscape(e.InFolder(name));
}

// Inside <script> only "</script" and "<!--" would end or change the text; with every '<'
// escaped neither can occur. JSON strings are the only place a '<' can stand.
std::string ScriptSafe(std::string json) {
    // The escape is one JSON itself understands, so parsing gives back the same '<'. Each one
    // grows from one character to six, which makes the reserved size a lower bound.
    std::string out;
    out.reserve(json.size());
    for (const char c : json) {
        if (c == '<') {
            out += "\\u003c";
        } else {
            out += c;
        }
    }
    return out;
}

// Channel 3 is the brightness, after red, green and blue. The statistics are worked out from the
// 256 counts again on every call, also on each comparison when AppendOutliers sorts by it.
double MeanBrightness(const ReportEntry& e) {
    return ComputeChannelStats(e.histogram.counts[3]).mean;
}

// Gives ascending indices into the entries: with the second of three entries failed the result is
// {0, 2}. Both builders take their rows from here, so row r means the same picture in the table
// and in the section files.
std::vector<std::size_t> Readable(std::span<const ReportEntry> entries) {
    std::vector<std::size_t> readable;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].Ok()) readable.push_back(i);
    }
    return readable;
}

// The interactive chart: red, green and blue overlaid above, brightness below, from the counts.
void AppendLiveChart(std::string& html, const std::string& compactCounts, const std::string& of,
                     const char* extraClass = "") {
    // The counts go into the attribute unescaped because base64 holds no quote, '<' or '&'; the
    // description can be any text and is escaped. The extra class is joined straight to "live", so
    // it must begin with a space, as " total" does.
    html += "<figure class=\"live" + std::string(extraClass) + "\" data-counts=\"" + compactCounts +
            "\"><canvas width=\"528\" height=\"264\" tabindex=\"0\" role=\"img\" aria-label=\"red, "
            "green and blue histograms overlaid, the brightness histogram below (arrow keys step "
            "through the levels), of " +
            HtmlEscape(of) +
            "\"></canvas><figcaption><button type=\"button\" class=\"scale\" "
            "aria-pressed=\"false\">logarithmic</button><output aria-live=\"polite\">point at the "
            "chart for the counts of a level</output></figcaption></figure>\n";
}

// Lays the channels end to end, 256 counts each, so a level's count stands at channel * 256 +
// level. AppendOverview sums in the same layout, which lets one chart script read both. A count
// must not be negative, as the cast would turn it into a huge number.
std::string EntryCounts(const ReportEntry& e) {
    std::vector<std::uint64_t> all;
    all.reserve(4 * 256);
    for (const auto& channel : e.histogram.counts) {
        for (const std::int32_t count : channel) all.push_back(static_cast<std::uint64_t>(count));
    }
    return CompactCounts(all);
}

// "no", "yes, opaque", or how many pixels are transparent and translucent, and their share.
std::string AlphaFact(const ReportEntry& e) {
    const auto& alpha = e.info.alpha;
    // Without a tally of the alpha values only the file's own statement that it has alpha is left
    // to report.
    if (!alpha) return e.info.file.Alpha ? "yes" : "no";
    if (alpha->Opaque()) return "yes, opaque";
    // The sides are widened before they are multiplied, as the product of two large ints could
    // overflow. A picture of no pixels shows 0.0% instead of dividing by zero; 25 transparent
    // pixels in one of 100 by 10 show "2.5% transparent".
    const double pixels = static_cast<double>(e.width) * static_cast<double>(e.height);
    char share[32];
    std::snprintf(share, sizeof share, " (%.1f%% transparent)",
                  pixels == 0 ? 0.0 : 100.0 * static_cast<double>(alpha->transparent) / pixels);
    return std::to_string(alpha->transparent) + " transparent, " +
           std::to_string(alpha->translucent) + " translucent" + share;
}

// A channel's eight statistics as the page shows them, or null without pixels.
void WriteShownStats(tools::JsonWriter& json, const ChannelStats& s) {
    // Null keeps the channel's place in the surrounding array, so the channels after it are not
    // shifted.
    if (s.pixels == 0) {
        json.Null();
        return;
    }
    // The texts are read by position: minimum, maximum, mean, deviation, median, entropy, peak
    // count and peak level. They are rounded here, so the page shows them as they come.
    json.BeginArray();
    for (const std::string& cell :
         {std::to_string(s.min), std::to_string(s.max), Fixed(s.mean, 2), Fixed(s.stddev, 2),
          std::to_string(s.median), Fixed(s.entropy, 3), std::to_string(s.peak),
          std::to_string(s.peakLevel)}) {
        json.String(cell);
    }
    json.EndArray();
}

// With --depth 16: "65536 levels", or "256 levels" and why a deeper picture was counted so.
std::string LevelsFact(const DeepLevels& deep) {
    std::string fact = std::to_string(deep.levels) + " levels";
    if (deep.bits <= 8 && !deep.note.empty()) fact += " (" + deep.note + ")";
    return fact;
}

// One picture's section as the page's script builds it: [index, name, folder, has a palette,
// counts, facts, statistics, top colours] and, for a frame after the first of --frames all, with
// --alpha channel or --depth 16, a ninth item {"prefix": its files' prefix, "alpha": the alpha
// values' statistics, "levels": the levels counted, the statistics' scale}. The name is the file's,
// with the frame of a file of several; the facts are texts in the order the script labels them (the
// transparent index null when there is none); the statistics per channel their eight shown texts,
// or null without pixels; each top colour its hex, count and share as shown.
std::string SectionRecord(const ReportEntry& e, std::size_t index) {
    // The result is not passed through ScriptSafe: it goes into a .js file of its own, where
    // "</script" has no meaning, unlike the table data inside the page.
    tools::JsonWriter json;
    json.BeginArray();
    // This is the index among all the entries, the same one TableData sends in its "index" column
    // and SectionId turns into an anchor.
    json.Int(static_cast<std::int64_t>(index)).String(e.Shown()).String(e.folder);
    json.Int(e.info.texts.HasPalette() ? 1 : 0).String(EntryCounts(e));
    const InfoOutcome& texts = e.info.texts;
    const vcl::TPictureFacts& f = e.info.file;
    json.BeginArray();
    json.String(vcl::PictureFormatName(f.Format)).String(ByteSize(f.FileBytes));
    json.String(vcl::ColorTypeName(f.ColorType));
    json.String(std::to_string(f.BitsPerSample) + " bits per sample");
    json.String(AlphaFact(e));
    // The null holds the place of the missing index, since the facts after it are found by
    // counting.
    if (f.TransparentIndex) {
        json.String(std::to_string(*f.TransparentIndex));
    } else {
        json.Null();
    }
    json.String(std::to_string(f.Frames)).String(e.info.icc.value_or("none"));
    json.String(texts.paletteText.empty() ? "(none)" : texts.paletteText);
    json.String(texts.pixelText).String(texts.byteText).String(texts.bitText);
    json.String(std::to_string(e.colors.distinct));
    json.EndArray();
    json.BeginArray();
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) WriteShownStats(json, e.StatsOf(i));
    json.EndArray();
    json.BeginArray();
    for (const ColorCount& c : e.colors.top) {
        // The share is of the pixels counted, not of the colours listed, so the shares shown need
        // not add up to 100%. With no pixels it is 0 rather than a division by zero.
        const double share = e.colors.pixels == 0 ? 0.0
                                                  : 100.0 * static_cast<double>(c.count) /
                                                        static_cast<double>(e.colors.pixels);
        json.BeginArray().String(e.rgbaColors ? HexColorAlpha(c.color) : HexColor(c.color));
        json.Int(static_cast<std::int64_t>(c.count)).String(Fixed(share, 2) + "%").EndArray();
    }
    json.EndArray();
    // The condition must name every member the object can have: one added inside but not here
    // would be lost whenever the others are absent. Most records leave out the ninth item and stay
    // shorter.
    if (!e.prefix.empty() || e.alphaCounts || e.deep) {
        json.BeginObject();
        if (!e.prefix.empty()) json.Key("prefix").String(e.prefix);
        if (e.deep) json.Key("levels").String(LevelsFact(*e.deep));
        if (e.alphaCounts) {
            json.Key("alpha");
            WriteShownStats(json, e.alphaStats);
        }
        json.EndObject();
    }
    json.EndArray();
    return json.Text();
}

// The summary table's data, a column at a time: the page's script shows the rows a screenful
// at a time and sorts and filters on these arrays. `rank` orders the names ignoring case.
std::string TableData(std::span<const ReportEntry> entries, const std::vector<std::size_t>& rows) {
    // One name per row is kept beside the sorted list of distinct names; the "format" column then
    // sends a small number for each row instead of repeating the name.
    std::vector<std::string> formats;
    for (const std::size_t i : rows) {
        formats.emplace_back(vcl::PictureFormatName(entries[i].info.file.Format));
    }
    std::vector<std::string> formatList = formats;
    std::sort(formatList.begin(), formatList.end());
    formatList.erase(std::unique(formatList.begin(), formatList.end()), formatList.end());
    // byName holds row numbers and is sorted in place of the rows, which keep their order. The
    // names are folded once beforehand, not at every comparison.
    std::vector<std::size_t> byName(rows.size());
    std::iota(byName.begin(), byName.end(), std::size_t{0});
    std::vector<std::string> folded(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        folded[r] = vcl::LowerAsciiText(entries[rows[r]].Shown());
    }
    // Names that differ only in case are told apart by their exact spelling, and identical names
    // keep the order of the input, so the ranks are the same on each run.
    std::stable_sort(byName.begin(), byName.end(), [&](std::size_t a, std::size_t b) {
        if (folded[a] != folded[b]) return folded[a] < folded[b];
        return entries[rows[a]].Shown() < entries[rows[b]].Shown();
    });
    // Inverts the sorted order, from "which row is k-th" to "which place has row r". For the names
    // b, c, a the order is {2, 0, 1} and the ranks are {1, 2, 0}. The script can then sort by name
    // by comparing numbers.
    std::vector<std::size_t> rank(rows.size());
    for (std::size_t k = 0; k < byName.size(); ++k) rank[byName[k]] = k;

    std::string json = "{\"perPage\":" + std::to_string(kSectionsPerPage) + ",\"formats\":[";
    for (std::size_t k = 0; k < formatList.size(); ++k) {
        json += (k ? "," : "") + tools::JsonQuote(formatList[k]);
    }
    json += "]";
    // Each column puts a comma before its key, which is right because "perPage" and "formats"
    // always stand before it. Every column runs over the same rows in the same order, so position
    // r in one array belongs to position r in the others. The callback must return finished JSON,
    // with texts already quoted.
    const auto column = [&](const char* name, const auto& value) {
        json += ",\"" + std::string(name) + "\":[";
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (r != 0) json += ',';
            json += value(r, entries[rows[r]]);
        }
        json += "]";
    };
    column("index", [&](std::size_t r, const ReportEntry&) { return std::to_string(rows[r]); });
    column("file", [](std::size_t, const ReportEntry& e) { return tools::JsonQuote(e.Shown()); });
    column("folder", [](std::size_t, const ReportEntry& e) { return tools::JsonQuote(e.folder); });
    // The frames after the first of --frames all have their files under a prefix.
    if (std::any_of(rows.begin(), rows.end(),
                    [&](std::size_t i) { return !entries[i].prefix.empty(); })) {
        // Left out altogether when no row has a prefix, so a reader of this data must take a
        // missing column as empty prefixes.
        column("prefix",
               [](std::size_t, const ReportEntry& e) { return tools::JsonQuote(e.prefix); });
    }
    column("rank", [&](std::size_t r, const ReportEntry&) { return std::to_string(rank[r]); });
    column("format", [&](std::size_t r, const ReportEntry&) {
        // The search always finds an exact match, because formatList was made from these same
        // names; the distance is the name's index in "formats".
        const auto at = std::lower_bound(formatList.begin(), formatList.end(), formats[r]);
        return std::to_string(at - formatList.begin());
    });
    column("width", [](std::size_t, const ReportEntry& e) { return std::to_string(e.width); });
    column("height", [](std::size_t, const ReportEntry& e) { return std::to_string(e.height); });
    column("bytes",
           [](std::size_t, const ReportEntry& e) { return std::to_string(e.info.file.FileBytes); });
    column("colors",
           [](std::size_t, const ReportEntry& e) { return std::to_string(e.colors.distinct); });
    column("mean", [](std::size_t, const ReportEntry& e) { return Fixed(MeanBrightness(e), 2); });
    column("palette", [](std::size_t, const ReportEntry& e) {
        // The column holds plain numbers, so -1 stands for no palette; a real count is not
        // negative.
        return e.info.paletteSize ? std::to_string(*e.info.paletteSize) : std::string("-1");
    });
    json += "}";
    // Escaped as a whole and last, since this text is put inside a script element and file names
    // may contain '<'.
    return ScriptSafe(std::move(json));
}

// The table's headings, each a button that sorts by its column, and below them a filter for
// each: the name's text, the format, and a range for every number.
void AppendSummaryTable(std::string& html, std::size_t rows) {
    // The key ties a heading and its filter to the data. "size" has no array of its own in
    // TableData, which sends width and height instead. An empty filter still gets a cell in the
    // second row, so that the filters stay under their headings.
    struct Column {
        const char* key;
        const char* heading;
        const char* type;
        const char* filter;  // "text", "format", "range" or ""
    };
    static constexpr Column kColumns[] = {
        {"index", "picture", "number", ""},
        {"file", "file", "text", "text"},
        {"format", "format", "text", "format"},
        {"size", "size", "number", "range"},
        {"bytes", "file size", "number", "range"},
        {"colors", "distinct colours", "number", "range"},
        {"mean", "mean brightness", "number", "range"},
        {"palette", "palette entries", "number", "range"},
    };
    html +=
        "<section class=\"table\" aria-labelledby=\"table-heading\">\n<h2 id=\"table-heading\">"
        "Every picture</h2>\n<p class=\"controls\"><span id=\"summary-count\" "
        "aria-live=\"polite\">" +
        std::to_string(rows) +
        " pictures</span> <button type=\"button\" id=\"filter-reset\">clear the filters"
        "</button></p>\n<div class=\"scroller\" id=\"summary-scroll\" tabindex=\"0\" "
        "role=\"region\" aria-label=\"every picture, a screenful at a time\">\n"
        "<table id=\"summary\" class=\"summary\">\n<caption>A click on a heading sorts by it, "
        "the fields below filter</caption>\n<thead><tr>";
    for (const Column& c : kColumns) {
        // The comparison goes through std::string because comparing two char pointers would
        // compare addresses, not letters.
        const bool text = std::string(c.type) == "text";
        html += std::string("<th scope=\"col\"") + (text ? " class=\"text\"" : "") +
                " data-key=\"" + c.key + "\" data-type=\"" + c.type +
                "\"><button type=\"button\">" + c.heading + "</button></th>";
    }
    html += "</tr>\n<tr class=\"filters\">";
    for (const Column& c : kColumns) {
        const std::string filter = c.filter;
        // The attribute is left open on purpose: each branch below adds its own ending and the
        // closing quote, as in "file size at least" and "file size at most" for the two fields of
        // one range.
        const std::string label = std::string(" aria-label=\"") + c.heading;
        html += std::string("<th scope=\"col\" data-key=\"") + c.key + "\">";
        if (filter == "text") {
            html += "<input type=\"search\" class=\"name\" placeholder=\"name has\"" + label +
                    " has\">";
        } else if (filter == "format") {
            html +=
                "<select class=\"format\"" + label + "\"><option value=\"\">any</option></select>";
        } else if (filter == "range") {
            html += "<input type=\"number\" class=\"min\" step=\"any\" placeholder=\"min\"" +
                    label + " at least\"><input type=\"number\" class=\"max\" step=\"any\" " +
                    "placeholder=\"max\"" + label + " at most\">";
        }
        html += "</th>";
    }
    // The body is empty and the format list offers just "any"; the rows and the formats come from
    // the data TableData embeds.
    html += "</tr></thead>\n<tbody></tbody>\n</table>\n</div>\n</section>\n";
}

// The few pictures at each end of a measure, linked to their sections.
void AppendOutliers(std::string& html, std::span<const ReportEntry> entries,
                    const std::vector<std::size_t>& rows) {
    // With fewer than three pictures each list holds them all, so the same picture can be both the
    // darkest and the brightest.
    constexpr std::size_t kEach = 3;
    // The functions are plain pointers, so the lambdas given for them must not capture anything.
    // The value must not be NaN, which would break the ordering the sort relies on. The shown text
    // goes into the page unescaped, which is what lets the size use "&times;".
    struct Measure {
        const char* title;
        double (*value)(const ReportEntry&);
        bool highest;
        std::string (*shown)(const ReportEntry&);
    };
    const auto pixels = [](const ReportEntry& e) {
        return static_cast<double>(e.width) * static_cast<double>(e.height);
    };
    const auto colours = [](const ReportEntry& e) {
        return static_cast<double>(e.colors.distinct);
    };
    const auto brightness = [](const ReportEntry& e) { return Fixed(MeanBrightness(e), 2); };
    const auto count = [](const ReportEntry& e) {
        return std::to_string(e.colors.distinct) + " colours";
    };
    const auto size = [](const ReportEntry& e) {
        return std::to_string(e.width) + "&times;" + std::to_string(e.height);
    };
    const Measure measures[] = {
        {"darkest", MeanBrightness, false, brightness},
        {"brightest", MeanBrightness, true, brightness},
        {"fewest colours", colours, false, count},
        {"most colours", colours, true, count},
        {"smallest", pixels, false, size},
        {"largest", pixels, true, size},
    };
    html += "<div class=\"outliers\">\n";
    for (const Measure& m : measures) {
        // A fresh copy for each measure, because the sort reorders it and leaves everything past
        // the first n in no particular order.
        std::vector<std::size_t> order = rows;
        const std::size_t n = std::min(kEach, order.size());
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n),
                          order.end(), [&](std::size_t a, std::size_t b) {
                              // Equal values are ordered by index: partial_sort is not stable, and
                              // without this the choice among ties could differ between library
                              // implementations.
                              const double x = m.value(entries[a]), y = m.value(entries[b]);
                              if (x != y) return m.highest ? x > y : x < y;
                              return a < b;
                          });
        html += std::string("<div class=\"outlier\"><h3>") + m.title + "</h3>\n<ol>\n";
        for (std::size_t k = 0; k < n; ++k) {
            const ReportEntry& e = entries[order[k]];
            html += "<li><a href=\"#" + SectionId(order[k]) + "\"><img class=\"mini\" src=\"" +
                    InFolder(e, kThumbnailName) + "\" alt=\"\" loading=\"lazy\">" +
                    HtmlEscape(e.Shown()) + "</a> <span class=\"value\">" + m.shown(e) +
                    "</span></li>\n";
        }
        html += "</ol></div>\n";
    }
    html += "</div>\n";
}

// Gathers the items first, so that a run without failures adds no empty section. The error text is
// escaped, as it may quote a file name.
void AppendFailures(std::string& html, std::span<const ReportEntry> entries) {
    std::string items;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].Ok()) continue;
        items += "<li id=\"" + SectionId(i) + "\">" + HtmlEscape(entries[i].error) + "</li>\n";
    }
    if (items.empty()) return;
    html += "<section class=\"failures\">\n<h3>Not readable</h3>\n<ul>\n" + items +
            "</ul>\n</section>\n";
}

void AppendOverview(std::string& html, std::span<const ReportEntry> entries,
                    const std::vector<std::size_t>& rows) {
    // Sums are 64 bits wide because a single picture's counts are 32-bit and many pictures
    // together can exceed that.
    std::vector<std::uint64_t> sums(4 * 256, 0);
    std::uint64_t pixels = 0, bytes = 0;
    for (const std::size_t i : rows) {
        const ReportEntry& e = entries[i];
        for (std::size_t c = 0; c < 4; ++c) {
            for (std::size_t level = 0; level < 256; ++level) {
                sums[c * 256 + level] += static_cast<std::uint64_t>(e.histogram.counts[c][level]);
            }
        }
        pixels += static_cast<std::uint64_t>(e.width) * static_cast<std::uint64_t>(e.height);
        bytes += e.info.file.FileBytes;
    }
    html +=
        "<section class=\"overview\" aria-labelledby=\"overview-heading\">\n<h2 "
        "id=\"overview-heading\">The collection</h2>\n<p>" +
        std::to_string(rows.size()) + " readable pictures, " + std::to_string(pixels) +
        " pixels, " + ByteSize(bytes) + " of files; " +
        std::to_string(entries.size() - rows.size()) + " not readable.</p>\n";
    // With nothing readable there is no chart and no outlier list, but the sentence above and the
    // failures below still appear.
    if (!rows.empty()) {
        html += "<div class=\"row\">\n";
        AppendLiveChart(html, CompactCounts(sums), "every picture, summed", " total");
        html += "<div class=\"distributions\">\n";
        // The keys are the same as those of the summary table's columns, which is how a click on a
        // bar can reach the matching filter.
        for (const auto& [key, title] :
             {std::pair{"mean", "mean brightness"}, std::pair{"colors", "distinct colours"},
              std::pair{"size", "size in pixels"}}) {
            html += std::string("<figure class=\"dist\" data-key=\"") + key +
                    "\"><canvas width=\"300\" height=\"96\" role=\"img\" aria-label=\"how many "
                    "pictures have each " +
                    title + " (a click on a bar filters the table to it)\"></canvas><figcaption>" +
                    title + "</figcaption></figure>\n";
        }
        html += "</div>\n</div>\n";
        AppendOutliers(html, entries, rows);
    }
    AppendFailures(html, entries);
    html += "</section>\n";
}

}  // namespace

// Counts need no separator, since a byte below 0x80 ends each one. 300 becomes AC 02: its low
// seven bits, 44, with the top bit set, then 300 >> 7 = 2. Zero still takes one byte, so the
// number of counts is kept. The largest 64-bit value takes ten bytes; the reserve is a guess at
// two each.
std::string CompactCounts(std::span<const std::uint64_t> counts) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(counts.size() * 2);
    for (std::uint64_t value : counts) {
        while (value >= 0x80) {
            bytes.push_back(static_cast<std::uint8_t>((value & 0x7F) | 0x80));
            value >>= 7;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return Base64Encode(bytes);
}

// Splits the readable pictures by row, not by entry index, so failures leave no gaps: 120 of them
// give three files of 50, 50 and 20. Each file is a call to a function of the page's script with
// its page number, which counts from 0 while the file names count from 1. No readable picture
// means no files.
std::vector<ReportDataFile> BuildReportSections(std::span<const ReportEntry> entries) {
    const std::vector<std::size_t> rows = Readable(entries);
    std::vector<ReportDataFile> files;
    for (std::size_t first = 0; first < rows.size(); first += kSectionsPerPage) {
        const std::size_t page = first / kSectionsPerPage;
        std::string text = "hgmReportSections(" + std::to_string(page) + ", [\n";
        const std::size_t end = std::min(rows.size(), first + kSectionsPerPage);
        for (std::size_t r = first; r < end; ++r) {
            text += SectionRecord(entries[rows[r]], rows[r]);
            // The comma is left off after the last record of the page, not just of the whole list.
            text += r + 1 < end ? ",\n" : "\n";
        }
        text += "]);\n";
        files.push_back({"pictures-" + std::to_string(page + 1) + ".js", std::move(text)});
    }
    return files;
}

// Builds the whole document in memory. The heading counts all entries, failed ones included, and
// names the failures only if there are some; it is made of fixed words and numbers, so it needs no
// escaping in the title or the h1.
std::string BuildReportPage(std::span<const ReportEntry> entries) {
    const std::vector<std::size_t> rows = Readable(entries);
    const std::size_t failed = entries.size() - rows.size();
    std::string heading = "Colour report: " + std::to_string(entries.size()) +
                          (entries.size() == 1 ? " image" : " images");
    if (failed != 0) heading += ", " + std::to_string(failed) + " not readable";
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta name=\"color-scheme\" content=\"light dark\">\n<title>" +
        heading + "</title>\n<style>";
    html += kReportStyle;
    html += "</style>\n</head>\n<body>\n<header>\n<h1>" + heading +
            "</h1>\n<p class=\"data\">The same results as data: <a href=\"report.json\">"
            "report.json</a>, <a href=\"report.csv\">report.csv</a></p>\n</header>\n<main>\n";
    AppendOverview(html, entries, rows);
    AppendSummaryTable(html, rows.size());
    // Only the frame of the pager is written here; its "sections" element stays empty until the
    // script fills it with a page from BuildReportSections.
    html +=
        "<section class=\"pictures\" id=\"pictures\" aria-labelledby=\"pictures-heading\">\n"
        "<h2 id=\"pictures-heading\">Each picture</h2>\n<nav class=\"pager\" "
        "aria-label=\"pages of pictures\"><button type=\"button\" class=\"previous\">previous"
        "</button> <span class=\"where\" aria-live=\"polite\"></span> <button type=\"button\" "
        "class=\"next\">next</button></nav>\n<div class=\"sections\"></div>\n</section>\n";
    // The data comes after the markup and before the script, so when the script runs both the
    // elements and the table's text are already parsed. Its type keeps the browser from running
    // it.
    html += "</main>\n<script type=\"application/json\" id=\"report-table\">";
    html += TableData(entries, rows);
    html += "</script>\n<script>";
    html += kReportScript;
    html += "</script>\n</body>\n</html>\n";
    return html;
}

}  // namespace hgm::cli
