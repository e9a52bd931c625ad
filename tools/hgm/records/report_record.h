#pragma once
// The report command's record of one image: the folder its files went to. The page itself is
// DIR/index.html.
#include <optional>
#include <string>

#include "cli/frames_option.h"
#include "cli/record.h"

namespace hgm::cli {

class ReportRecord final : public Record {
  public:
    ReportRecord(std::string file, std::string folder)
        : file_(std::move(file)), folder_(std::move(folder)) {}

    // The frame the folder's files are of, of a file of several.
    void SetFrame(std::optional<FrameNote> frame) { frame_ = frame; }

    void WriteJson(tools::JsonWriter& json) const override;
    // The text mode prints the page's path once, at the end, instead.
    std::string Text(bool) const override { return {}; }
    bool TextIsBlock() const override { return false; }
    std::string CsvRows() const override;

    static const char* CsvHeader() noexcept { return "file,folder"; }

  private:
    std::string file_;
    std::string folder_;
    std::optional<FrameNote> frame_;
};

}  // namespace hgm::cli
