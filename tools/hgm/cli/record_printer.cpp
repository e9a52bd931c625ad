#include "cli/record_printer.h"

#include <algorithm>
#include <cstdio>

#include "cli/console.h"
#include "cli/named_failure.h"
#include "text/csv.h"
#include "text/file_names.h"

namespace hgm::cli {

namespace {

// The rows with one more, empty, field: a comma before each line end outside quotes.
std::string WithEmptyLastColumn(const std::string& rows) {
    std::string out;
    out.reserve(rows.size() + rows.size() / 16);
    bool quoted = false;
    for (const char c : rows) {
        if (c == '"') quoted = !quoted;
        if (c == '\n' && !quoted) out += ',';
        out += c;
    }
    return out;
}

}  // namespace

Outcome FailedOutcome(const std::string& file, const std::exception_ptr& error) {
    Outcome outcome;
    outcome.file = file;
    const vcl::Exception named = NamedFailure(file, error);
    outcome.message = named.what();
    // A failure about another file (an output, say) keeps that file's name in the reason.
    outcome.reason = named.FileName() == file ? named.Reason() : outcome.message;
    return outcome;
}

RecordPrinter::RecordPrinter(OutputMode mode, std::size_t images, std::string command,
                             std::string csvHeader)
    : mode_(mode),
      images_(images),
      command_(std::move(command)),
      array_(mode == OutputMode::Json),
      start_(std::chrono::steady_clock::now()) {
    if (mode_ == OutputMode::Csv) {
        // Every table ends in an error column, so that a file that could not be read is a row
        // of its own, in its place, rather than a line missing from the table.
        csvColumns_ =
            static_cast<std::size_t>(std::count(csvHeader.begin(), csvHeader.end(), ',')) + 1;
        Write(csvHeader + ",error\n");
    }
    if (array_) Write(images_ == 0 ? "[" : "[\n");
}

void RecordPrinter::Write(const std::string& text) {
    EndProgress();  // a progress line on the same terminal must not run into the record
    std::fwrite(text.data(), 1, text.size(), stdout);
    // A reader of a pipe gets each record when it is known, not when a buffer fills.
    std::fflush(stdout);
}

void RecordPrinter::Print(const Outcome& outcome, bool show) {
    ++printed_;
    if (mode_ != OutputMode::Quiet) {
        for (const auto& warning : outcome.warnings) {
            PrintError(outcome.file + ": warning: " + warning);
        }
    }
    if (!outcome.record) {
        failed_ = true;
        std::fflush(stdout);  // what came before the failure stays before it
        PrintError(outcome.message);
    }
    for (const auto& error : outcome.errors) {
        failed_ = true;
        std::fflush(stdout);
        PrintError(error);
    }
    if (!show && outcome.record) {
        UpdateProgress();
        return;
    }
    PrintRecord(outcome, outcome.record.get());
    if (outcome.record) {
        for (const auto& later : outcome.later) PrintRecord(outcome, later.get());
    }
    UpdateProgress();
}

// One record of the outcome's image, or its failure when `record` is null.
void RecordPrinter::PrintRecord(const Outcome& outcome, const Record* record) {
    std::string text;
    switch (mode_) {
        case OutputMode::Quiet:
            break;
        case OutputMode::Text:
            if (record != nullptr) {
                text = record->Text(images_ > 1);
                if (record->TextIsBlock() && textShown_) text.insert(0, "\n");
                textShown_ = true;
            }
            break;
        case OutputMode::Csv:
            if (record != nullptr) {
                text = WithEmptyLastColumn(record->CsvRows());
            } else {
                text = CsvField(outcome.file) + std::string(csvColumns_ - 1, ',') + "," +
                       CsvField(outcome.reason) + "\n";
            }
            break;
        case OutputMode::Json:
        case OutputMode::Ndjson: {
            tools::JsonWriter json;
            if (record != nullptr) {
                record->WriteJson(json);
            } else {
                json.BeginObject();
                AddFileName(json, outcome.file);
                json.Key("error").String(outcome.reason).EndObject();
            }
            text = (array_ && wroteJson_ ? ",\n" : "") + json.Text();
            wroteJson_ = true;
            if (!array_) text += "\n";
            break;
        }
    }
    if (!text.empty()) Write(text);
}

void RecordPrinter::UpdateProgress() {
    if (printed_ >= images_) return;
    if (std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
    ShowProgress(command_ + ": " + std::to_string(printed_) + "/" + std::to_string(images_) +
                 " images");
}

void RecordPrinter::Finish() {
    EndProgress();
    if (array_) Write(wroteJson_ ? "\n]\n" : "]\n");
}

}  // namespace hgm::cli
