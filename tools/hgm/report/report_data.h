#pragma once
// The report's data beside its page: report.json, an array with one object per image holding
// its info, histogram and colors records (or its error), and report.csv, one summary row per
// image.
#include <span>
#include <string>

#include "cli/frames_option.h"
#include "report/report_entry.h"

namespace hgm::cli {

// Paths of the charts and sheets are relative to the report folder, as the page's are, so that
// the folder can be moved whole.
std::string ReportJson(std::span<const ReportEntry> entries);
// With --frames all, an entry per frame and a column "frame" after "file"; with depth 16 a last
// column "levels", and mean_bright on the scale counted.
std::string ReportCsv(std::span<const ReportEntry> entries, const FramesChoice& frames = {},
                      int depth = 8);

inline constexpr const char* kReportCsvHeader =
    "file,format,width,height,file_bytes,colors,mean_bright,palette_entries,error,file_name_bytes";

}  // namespace hgm::cli
