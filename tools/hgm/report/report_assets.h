#pragma once
// The report page's style sheet and script, written inline into the page: the page loads
// nothing from anywhere else. They are the files report.css and report.js beside this header,
// embedded by the build (embed_text.cmake), each after one newline.
namespace hgm::cli {

extern const char* const kReportStyle;
// Sorting of the summary table and the interactive charts. It holds no "//" (the page's tests
// look for URLs), so its comments are block comments; the build refuses a script that does.
extern const char* const kReportScript;

}  // namespace hgm::cli
