#pragma once
// File names in the tool's output. Names on Linux are bytes: they may hold control characters
// that would move a terminal's cursor or split a line, and bytes that are not UTF-8.
#include <string>
#include <string_view>

namespace tools {
class JsonWriter;
}

namespace hgm::cli {

// `text` safe to print: control characters become \t, \n, \r or \xHH, bytes that are not UTF-8
// \xHH, a backslash "\\"; everything else is kept, so ordinary names print unchanged.
std::string TextName(std::string_view text);

// The record's "file": the name as text (bytes that are not UTF-8 shown as U+FFFD), and, when it
// is not valid UTF-8, "file_name_bytes": the exact name in base64, so the record can be matched to
// its file.
void AddFileName(tools::JsonWriter& json, std::string_view path);

// The same pair for a table: the name as text (U+FFFD for bytes that are not UTF-8), and the exact
// name in base64 when it is not valid UTF-8, else "".
std::string ReadableName(std::string_view path);
std::string NameBytes(std::string_view path);

}  // namespace hgm::cli
