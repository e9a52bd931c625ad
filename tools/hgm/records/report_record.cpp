#include "records/report_record.h"

#include "text/csv.h"
#include "text/file_names.h"

namespace hgm::cli {

void ReportRecord::WriteJson(tools::JsonWriter& json) const {
    json.BeginObject();
    AddFileName(json, file_);
    json.Key("folder").String(folder_).EndObject();
}

std::string ReportRecord::CsvRows() const {
    return CsvField(file_) + "," + CsvField(folder_) + "\n";
}

}  // namespace hgm::cli
