#pragma once
// The report's page: index.html and the files of report-data/ beside it, which it loads as
// scripts (a page opened from file:// may load sibling scripts, not fetch sibling files).
//
// index.html holds the overview of the collection (its summed histograms, the distributions of
// mean brightness, distinct colours and size, the outliers and the files that could not be
// read), the summary table's data (one row per readable picture, which the page's script shows
// a screenful at a time, sorted and filtered) and the style sheet and script inline. The
// pictures' sections (thumbnail, interactive chart, facts, the four charts and the sheet,
// statistics and top colours) come in pages of kSectionsPerPage, each in its own
// report-data/pictures-N.js, loaded when shown. Pictures are linked by relative paths into the
// pictures' folders, so the folder can be moved whole; nothing is loaded from anywhere else.
#include <span>
#include <string>
#include <vector>

#include "report/report_entry.h"

namespace hgm::cli {

inline constexpr std::size_t kSectionsPerPage = 50;
inline constexpr const char* kReportDataFolder = "report-data";
inline constexpr const char* kThumbnailName = "thumb.png";
// With --alpha channel: the alpha values' chart beside the four.
inline constexpr const char* kAlphaChartName = "alpha.png";

std::string BuildReportPage(std::span<const ReportEntry> entries);

// A file of report-data/: its name there and its text.
struct ReportDataFile {
    std::string name;
    std::string text;
};
std::vector<ReportDataFile> BuildReportSections(std::span<const ReportEntry> entries);

// Counts as the page reads them: each a base-128 varint (low 7 bits first, the top bit set
// when more bytes follow), all of them in base64.
std::string CompactCounts(std::span<const std::uint64_t> counts);

}  // namespace hgm::cli
