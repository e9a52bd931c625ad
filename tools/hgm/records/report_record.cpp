#include "records/report_record.h"

#include "cli/csv.h"

namespace hgm::cli {

std::string ReportRecord::CsvRows() const {
    return CsvField(file_) + "," + CsvField(folder_) + "\n";
}

}  // namespace hgm::cli
