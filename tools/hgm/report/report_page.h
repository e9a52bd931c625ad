#pragma once
// The report's index.html: one self-contained page, every picture embedded as a data URI, no
// script and no reference to anything outside the file.
#include <span>
#include <string>
#include <string_view>

#include "report/report_entry.h"

namespace hgm::cli {

std::string HtmlEscape(std::string_view text);
std::string BuildReportPage(std::span<const TReportEntry> entries);

}  // namespace hgm::cli
