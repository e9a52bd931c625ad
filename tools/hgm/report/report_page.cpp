#include "report/report_page.h"

#include <cstdio>

#include "hgm/channel_stats.h"
#include "html_text.h"
#include "records/colors_record.h"
#include "report/report_assets.h"
#include "text/base64.h"
#include "vcl/picture_sink.h"

namespace hgm::cli {
namespace {

using tools::HtmlEscape;

std::string DataUri(std::span<const std::uint8_t> png) {
    return "data:image/png;base64," + Base64Encode(png);
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string ByteSize(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " B";
    if (bytes < 1024 * 1024) return Fixed(static_cast<double>(bytes) / 1024, 1) + " KiB";
    return Fixed(static_cast<double>(bytes) / (1024.0 * 1024.0), 1) + " MiB";
}

std::string SectionId(std::size_t index) {
    return "img-" + std::to_string(index + 1);
}

void AppendImage(std::string& html, std::span<const std::uint8_t> png, const char* cssClass,
                 const std::string& alt) {
    html += "<img class=\"" + std::string(cssClass) + "\" src=\"" + DataUri(png) + "\" alt=\"" +
            HtmlEscape(alt) + "\" decoding=\"async\" loading=\"lazy\">";
}

void AppendFigure(std::string& html, std::span<const std::uint8_t> png, const char* cssClass,
                  const std::string& caption, const std::string& alt) {
    html += "<figure>";
    AppendImage(html, png, cssClass, alt);
    html += "<figcaption>" + HtmlEscape(caption) + "</figcaption></figure>\n";
}

// One cell of the summary table: what it shows, and the value it sorts by.
void AppendCell(std::string& html, const std::string& sortValue, const std::string& shown,
                const char* cssClass = nullptr) {
    html += "<td";
    if (cssClass) html += std::string(" class=\"") + cssClass + "\"";
    html += " data-v=\"" + HtmlEscape(sortValue) + "\">" + shown + "</td>";
}

void AppendSummaryTable(std::string& html, std::span<const ReportEntry> entries) {
    html +=
        "<table id=\"summary\" class=\"summary\">\n<caption>Every picture; a click on a "
        "heading sorts by it</caption>\n<thead><tr>"
        "<th scope=\"col\" data-type=\"number\"><button type=\"button\">picture</button></th>"
        "<th scope=\"col\" class=\"text\" data-type=\"text\"><button type=\"button\">file"
        "</button></th>"
        "<th scope=\"col\" class=\"text\" data-type=\"text\"><button type=\"button\">format"
        "</button></th>"
        "<th scope=\"col\" data-type=\"number\"><button type=\"button\">size</button></th>"
        "<th scope=\"col\" data-type=\"number\"><button type=\"button\">file size</button></th>"
        "<th scope=\"col\" data-type=\"number\"><button type=\"button\">distinct colours"
        "</button></th>"
        "<th scope=\"col\" data-type=\"number\"><button type=\"button\">mean brightness"
        "</button></th>"
        "<th scope=\"col\" data-type=\"number\"><button type=\"button\">palette entries"
        "</button></th>"
        "</tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ReportEntry& e = entries[i];
        if (!e.Ok()) continue;
        const std::string index = std::to_string(i);
        html += "<tr data-i=\"" + index + "\">";
        std::string thumb;
        AppendImage(thumb, e.smallThumbnail, "mini", "thumbnail of " + e.file);
        AppendCell(html, index, thumb);
        AppendCell(html, e.file, "<a href=\"#" + SectionId(i) + "\">" + HtmlEscape(e.file) + "</a>",
                   "file");
        const std::string format = vcl::PictureFormatName(e.info.file.Format);
        AppendCell(html, format, HtmlEscape(format), "text");
        const std::int64_t pixels = std::int64_t{e.width} * e.height;
        AppendCell(html, std::to_string(pixels),
                   std::to_string(e.width) + "&times;" + std::to_string(e.height));
        AppendCell(html, std::to_string(e.info.file.FileBytes), ByteSize(e.info.file.FileBytes));
        AppendCell(html, std::to_string(e.colors.distinct), std::to_string(e.colors.distinct));
        const ChannelStats bright = ComputeChannelStats(e.histogram.counts[3]);
        AppendCell(html, Fixed(bright.mean, 2), Fixed(bright.mean, 2));
        if (e.info.paletteSize) {
            const std::string n = std::to_string(*e.info.paletteSize);
            AppendCell(html, n, n);
        } else {
            AppendCell(html, "-1", "none");
        }
        html += "</tr>\n";
    }
    html += "</tbody>\n</table>\n";
}

void AppendFailures(std::string& html, std::span<const ReportEntry> entries) {
    std::string items;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].Ok()) continue;
        items += "<li id=\"" + SectionId(i) + "\">" + HtmlEscape(entries[i].error) + "</li>\n";
    }
    if (items.empty()) return;
    html += "<section class=\"failures\">\n<h2>Not readable</h2>\n<ul>\n" + items +
            "</ul>\n</section>\n";
}

void AppendFacts(std::string& html, const ReportEntry& e) {
    const auto row = [&](const char* name, const std::string& value) {
        html += std::string("<tr><th scope=\"row\" class=\"text\">") + name +
                "</th><td class=\"text\">" + HtmlEscape(value) + "</td></tr>\n";
    };
    const InfoOutcome& texts = e.info.texts;
    html += "<table class=\"facts\">\n<caption>the picture</caption>\n";
    row("format", vcl::PictureFormatName(e.info.file.Format));
    row("file size", ByteSize(e.info.file.FileBytes));
    row("palette", texts.paletteText.empty() ? "(none)" : texts.paletteText);
    row("pixels", texts.pixelText);
    row("bytes", texts.byteText);
    row("bits", texts.bitText);
    row("ICC profile", e.info.icc.value_or("none"));
    if (const auto& alpha = e.info.alpha) {
        const double pixels = static_cast<double>(e.width) * static_cast<double>(e.height);
        char share[32];
        std::snprintf(share, sizeof share, " (%.1f%% transparent)",
                      pixels == 0 ? 0.0 : 100.0 * static_cast<double>(alpha->transparent) / pixels);
        row("alpha", alpha->Opaque()
                         ? "opaque"
                         : std::to_string(alpha->transparent) + " transparent, " +
                               std::to_string(alpha->translucent) + " translucent" + share);
    }
    row("distinct colours", std::to_string(e.colors.distinct));
    html += "</table>\n";
}

void AppendStatistics(std::string& html, const ReportEntry& e) {
    html +=
        "<table class=\"stats\">\n<caption>statistics</caption>\n<tr><th scope=\"col\" "
        "class=\"text\">channel</th><th scope=\"col\">min</th><th scope=\"col\">max</th>"
        "<th scope=\"col\">mean</th><th scope=\"col\">stddev</th><th scope=\"col\">median</th>"
        "<th scope=\"col\">entropy</th><th scope=\"col\">peak</th>"
        "<th scope=\"col\">at level</th></tr>\n";
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        const ChannelStats s = ComputeChannelStats(e.histogram.counts[i]);
        html += std::string("<tr><th scope=\"row\" class=\"text\">") + kChannelNames[i] + "</th>";
        if (s.pixels == 0) {
            html += "<td colspan=\"8\">no pixels</td></tr>\n";
            continue;
        }
        for (const std::string& cell :
             {std::to_string(s.min), std::to_string(s.max), Fixed(s.mean, 2), Fixed(s.stddev, 2),
              std::to_string(s.median), Fixed(s.entropy, 3), std::to_string(s.peak),
              std::to_string(s.peakLevel)}) {
            html += "<td>" + cell + "</td>";
        }
        html += "</tr>\n";
    }
    html += "</table>\n";
}

void AppendTopColours(std::string& html, const ReportEntry& e) {
    html +=
        "<table class=\"top\">\n<caption>most frequent colours</caption>\n<tr><th scope=\"col\" "
        "class=\"text\">colour</th><th scope=\"col\">pixels</th><th scope=\"col\">share</th>"
        "</tr>\n";
    for (const ColorCount& c : e.colors.top) {
        const std::string hex = HexColor(c.rgb);
        const double share = e.colors.pixels == 0 ? 0.0
                                                  : 100.0 * static_cast<double>(c.count) /
                                                        static_cast<double>(e.colors.pixels);
        html += "<tr><td class=\"text\"><span class=\"swatch\" style=\"background:" + hex +
                "\"></span>" + hex + "</td><td>" + std::to_string(c.count) + "</td><td>" +
                Fixed(share, 2) + "%</td></tr>\n";
    }
    html += "</table>\n";
}

void AppendLiveChart(std::string& html, const ReportEntry& e) {
    html += "<figure class=\"live\" data-counts=\"";
    for (std::size_t c = 0; c < e.histogram.counts.size(); ++c) {
        if (c != 0) html += ';';
        for (std::size_t level = 0; level < 256; ++level) {
            if (level != 0) html += ',';
            html += std::to_string(e.histogram.counts[c][level]);
        }
    }
    html +=
        "\"><canvas width=\"528\" height=\"264\" tabindex=\"0\" role=\"img\" aria-label=\"red, "
        "green and blue histograms overlaid, the brightness histogram below (arrow keys step "
        "through the levels), of " +
        HtmlEscape(e.file) +
        "\"></canvas><figcaption><button type=\"button\" class=\"scale\" "
        "aria-pressed=\"false\">logarithmic</button><output aria-live=\"polite\">point at the "
        "chart for the counts of a level</output></figcaption></figure>\n";
}

// The section's content below its heading.
void AppendEntryBody(std::string& html, const ReportEntry& e) {
    html += "<div class=\"row\">\n";
    AppendFigure(html, e.thumbnail, "thumb", "picture", e.file + ", downscaled");
    AppendLiveChart(html, e);
    AppendFacts(html, e);
    html += "</div>\n<div class=\"row\">\n";
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        AppendFigure(html, e.histogram.charts[i], "chart", kChannelNames[i],
                     std::string(kChannelNames[i]) + " histogram of " + e.file);
    }
    // Without a palette the sheet is only resized, never painted: showing its blank pixels
    // would read as a palette of one black colour.
    if (e.info.texts.HasPalette()) {
        AppendFigure(html, e.info.texts.sheet, "sheet", "palette", "palette sheet of " + e.file);
    } else {
        html +=
            "<figure class=\"nopalette\"><div>no palette</div>"
            "<figcaption>palette</figcaption></figure>\n";
    }
    html += "</div>\n<div class=\"row\">\n";
    AppendStatistics(html, e);
    AppendTopColours(html, e);
    html += "</div>\n";
}

// Sections after the first kEagerSections keep their content as inert text until the page's
// script puts it in place, as the reader scrolls near (or prints): a page of many pictures then
// opens at once instead of building every table and figure first. The text holds no "</script"
// since every name in it is escaped.
constexpr std::size_t kEagerSections = 40;

void AppendEntry(std::string& html, const ReportEntry& e, std::size_t index, bool eager) {
    html += "<section class=\"picture" + std::string(eager ? "" : " pending") + "\" id=\"" +
            SectionId(index) + "\">\n<h2>" + HtmlEscape(e.file) + "</h2>\n";
    if (eager) {
        AppendEntryBody(html, e);
    } else {
        html += "<script type=\"text/html\" class=\"content\">\n";
        AppendEntryBody(html, e);
        html += "</script>\n";
    }
    html += "</section>\n";
}

}  // namespace

std::string BuildReportPage(std::span<const ReportEntry> entries) {
    std::size_t failed = 0;
    for (const auto& e : entries) failed += e.Ok() ? 0u : 1u;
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
    AppendSummaryTable(html, entries);
    AppendFailures(html, entries);
    std::size_t shown = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].Ok()) AppendEntry(html, entries[i], i, shown++ < kEagerSections);
    }
    html += "</main>\n<script>";
    html += kReportScript;
    html += "</script>\n</body>\n</html>\n";
    return html;
}

}  // namespace hgm::cli
