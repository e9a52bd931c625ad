#pragma once
// The report command's record of one image: the folder its files went to. The page itself is
// DIR/index.html.
#include <string>

#include "cli/record.h"

namespace hgm::cli {

class ReportRecord final : public Record {
  public:
    ReportRecord(std::string file, std::string folder)
        : file_(std::move(file)), folder_(std::move(folder)) {}

    void WriteJson(tools::JsonWriter& json) const override;
    // The text mode prints the page's path once, at the end, instead.
    std::string Text(bool) const override { return {}; }
    bool TextIsBlock() const override { return false; }
    std::string CsvRows() const override;

    static const char* CsvHeader() noexcept { return "file,folder"; }

  private:
    std::string file_;
    std::string folder_;
};

}  // namespace hgm::cli
