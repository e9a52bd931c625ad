#pragma once
// RecordPrinter: prints a batch's outcomes in argument order in the chosen output mode, each as
// soon as it is handed over. A failure always goes to standard error as "hgm: FILE: reason" and,
// in JSON and NDJSON, also into the output as {"file": F, "error": "reason"}. One image in JSON
// mode gives one object, any other number an array. On a terminal, a batch that runs longer than
// a second shows a progress line on standard error, which never mixes with the records.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "cli/output_mode.h"
#include "cli/record.h"

namespace hgm::cli {

struct Outcome {
    std::string file;
    std::unique_ptr<Record> record;              // null when the image failed
    std::vector<std::unique_ptr<Record>> later;  // records after it of the image (its frames)
    std::string message;                // the failure as printed: "FILE: reason" or "OUT: reason"
    std::string reason;                 // the failure for a record's "error"
    std::vector<std::string> warnings;  // faults the decoder repaired
    // Failures beside a record, printed as they are ("OUT: reason"): outputs left out.
    std::vector<std::string> errors;
};

// The failure `error` about `file`, as an outcome without a record.
Outcome FailedOutcome(const std::string& file, const std::exception_ptr& error);

class RecordPrinter {
  public:
    // `command` names the progress line; `csvHeader` is the header line without its newline.
    RecordPrinter(OutputMode mode, std::size_t images, std::string command, std::string csvHeader);
    RecordPrinter(const RecordPrinter&) = delete;
    RecordPrinter& operator=(const RecordPrinter&) = delete;

    // `show` false keeps a record's text back (its warnings and failures are printed all the
    // same): a batch that prints only its total.
    void Print(const Outcome& outcome, bool show = true);
    // Closes a JSON array and ends the progress line.
    void Finish();
    // 0 when every image succeeded, else 1.
    int Status() const noexcept { return failed_ ? 1 : 0; }

  private:
    void Write(const std::string& text);
    void PrintRecord(const Outcome& outcome, const Record* record);
    void UpdateProgress();

    OutputMode mode_;
    std::size_t images_;
    std::string command_;
    bool array_;
    std::size_t printed_ = 0;
    bool wroteJson_ = false;
    std::size_t csvColumns_ = 1;  // of the command's table, before the error column  // an element
                                  // of the JSON array was written
    bool failed_ = false;
    bool textShown_ = false;  // a record's text was printed already
    std::chrono::steady_clock::time_point start_;
};

}  // namespace hgm::cli
