/*
 * Writes which folder an image's report files went to, as a JSON object or a CSV row, with the
 * frame noted when set.
 */
#include "records/report_record.h"

#include "cli/frames_option.h"
#include "text/csv.h"
#include "text/file_names.h"

namespace hgm::cli {

void ReportRecord::WriteJson(tools::JsonWriter& json) const {
    json.BeginObject();
    AddFileName(json, file_);
    if (frame_) frame_->WriteJson(json);
    json.Key("folder").String(folder_).EndObject();
}

std::string ReportRecord::CsvRows() const {
    return CsvFileFields(file_, frame_) + "," + CsvField(folder_) + "\n";
}

}  // namespace hgm::cli
