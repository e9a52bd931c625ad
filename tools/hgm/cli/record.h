#pragma once
// Record: what a batch command found out about one image, in each of the output forms. Records
// are plain values, made on a worker thread and printed in argument order.
#include <string>

#include "json_writer.h"

namespace hgm::cli {

class Record {
  public:
    virtual ~Record() = default;
    // One JSON object, "file" first.
    virtual void WriteJson(tools::JsonWriter& json) const = 0;
    // The text for people; `several` when other records come before or after it.
    virtual std::string Text(bool several) const = 0;
    // Whether the text is a block of lines that a blank line sets apart from the next record's
    // (rather than lines that read on as one table).
    virtual bool TextIsBlock() const { return true; }
    // The record's CSV rows, each ending in a newline, under the command's header.
    virtual std::string CsvRows() const = 0;
};

}  // namespace hgm::cli
