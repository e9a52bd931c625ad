/*
 * Returns text without special characters unchanged, an empty one included; a"b becomes "a""b".
 */
#include "text/csv.h"

namespace hgm::cli {

std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace hgm::cli
