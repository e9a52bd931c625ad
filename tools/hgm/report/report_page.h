#pragma once
// The report's index.html: one self-contained page. At the top a summary table of every picture
// (sortable, each row linking to the picture's section) and the pictures that could not be read
// with their reasons; then a section per picture with its thumbnail, the four charts, the texts
// and the sheet, its statistics, its ten most frequent colours and an interactive chart. Pictures
// are embedded as data URIs, the style sheet and script inline; nothing outside the file is
// referenced but report.json and report.csv beside it, by relative links.
#include <span>
#include <string>

#include "report/report_entry.h"

namespace hgm::cli {

std::string BuildReportPage(std::span<const ReportEntry> entries);

}  // namespace hgm::cli
