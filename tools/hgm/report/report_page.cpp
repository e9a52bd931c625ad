#include "report/report_page.h"

#include <cstdio>

#include "hgm/channel_stats.h"
#include "report/base64.h"

namespace hgm::cli {
namespace {

constexpr const char* kStyle = R"(
body { font-family: sans-serif; margin: 1.5em; color: #222; background: #fafafa; }
h1 { font-size: 1.4em; }
section { background: #fff; border: 1px solid #ddd; border-radius: 6px; padding: 0.8em 1em;
          margin-bottom: 1.2em; }
section h2 { font-size: 1.05em; margin: 0 0 0.6em 0; word-break: break-all; }
.row { display: flex; flex-wrap: wrap; gap: 1em; align-items: flex-start; }
figure { margin: 0; text-align: center; }
figcaption { font-size: 0.85em; color: #555; }
.nopalette div { width: 260px; height: 200px; display: flex; align-items: center;
                justify-content: center; color: #777; background: #f0f0f0; }
img { image-rendering: pixelated; border: 1px solid #eee; }
table { border-collapse: collapse; font-size: 0.9em; }
td, th { padding: 0.15em 0.6em; text-align: right; }
th { color: #555; font-weight: normal; }
td.text { text-align: left; }
.error { color: #a00; }
)";

std::string DataUri(std::span<const std::uint8_t> png) {
    return "data:image/png;base64," + Base64Encode(png);
}

void AppendFigure(std::string& html, std::span<const std::uint8_t> png, const std::string& caption,
                  const std::string& alt) {
    html += "<figure><img src=\"" + DataUri(png) + "\" alt=\"" + HtmlEscape(alt) +
            "\"><figcaption>" + HtmlEscape(caption) + "</figcaption></figure>\n";
}

void AppendFacts(std::string& html, const TReportEntry& e) {
    const auto row = [&](const char* name, const std::string& value) {
        html += std::string("<tr><th>") + name + "</th><td class=\"text\">" + HtmlEscape(value) +
                "</td></tr>\n";
    };
    html += "<table class=\"facts\">\n";
    row("palette", e.Info.PaletteText.empty() ? "(none)" : e.Info.PaletteText);
    row("pixels", e.Info.PixelText);
    row("bytes", e.Info.ByteText);
    row("bits", e.Info.BitText);
    row("distinct colours", std::to_string(e.Colors));
    html += "</table>\n";
}

void AppendSummary(std::string& html, const TReportEntry& e) {
    html +=
        "<table class=\"summary\">\n<tr><th>channel</th><th>min</th><th>max</th>"
        "<th>mean</th><th>median</th><th>peak</th><th>at level</th></tr>\n";
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        const ChannelStats s = ComputeChannelStats(e.Histogram.Counts[i]);
        char line[256];
        if (s.pixels == 0) {
            std::snprintf(line, sizeof line,
                          "<tr><td class=\"text\">%s</td><td colspan=\"6\">"
                          "no pixels</td></tr>\n",
                          kChannelNames[i]);
        } else {
            std::snprintf(line, sizeof line,
                          "<tr><td class=\"text\">%s</td><td>%d</td><td>%d</td><td>%.2f</td>"
                          "<td>%d</td><td>%d</td><td>%d</td></tr>\n",
                          kChannelNames[i], s.min, s.max, s.mean, s.median,
                          static_cast<int>(s.peak), s.peakLevel);
        }
        html += line;
    }
    html += "</table>\n";
}

void AppendEntry(std::string& html, const TReportEntry& e) {
    html += "<section>\n<h2>" + HtmlEscape(e.File) + "</h2>\n";
    if (!e.Ok()) {
        html += "<p class=\"error\">" + HtmlEscape(e.Error) + "</p>\n</section>\n";
        return;
    }
    html += "<div class=\"row\">\n";
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        AppendFigure(html, e.Histogram.Charts[i], kChannelNames[i],
                     std::string(kChannelNames[i]) + " histogram of " + e.File);
    }
    // Without a palette the sheet is only resized, never painted: showing its blank pixels
    // would read as a palette of one black colour.
    if (e.Info.PaletteText.empty()) {
        html +=
            "<figure class=\"nopalette\"><div>no palette</div>"
            "<figcaption>palette</figcaption></figure>\n";
    } else {
        AppendFigure(html, e.Info.Sheet, "palette", "palette sheet of " + e.File);
    }
    html += "<div>\n";
    AppendFacts(html, e);
    AppendSummary(html, e);
    html += "</div>\n</div>\n</section>\n";
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string BuildReportPage(std::span<const TReportEntry> entries) {
    std::size_t failed = 0;
    for (const auto& e : entries) failed += e.Ok() ? 0u : 1u;
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>hgm report</title>\n<style>";
    html += kStyle;
    html += "</style>\n</head>\n<body>\n<h1>Colour report: " + std::to_string(entries.size()) +
            (entries.size() == 1 ? " image" : " images");
    if (failed != 0) html += ", " + std::to_string(failed) + " not readable";
    html += "</h1>\n";
    for (const auto& e : entries) AppendEntry(html, e);
    html += "</body>\n</html>\n";
    return html;
}

}  // namespace hgm::cli
