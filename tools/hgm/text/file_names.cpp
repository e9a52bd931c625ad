/*
 * Turns file names, which may be any bytes, into printable or storable text. TextName escapes for
 * the terminal, while ReadableName replaces bad bytes and so loses them. NameBytes makes up for
 * that loss with the exact bytes in base64, which AddFileName adds to a JSON record only when the
 * name is not valid UTF-8.
 */
#include "text/file_names.h"

#include <cstdint>
#include <span>

#include "json_writer.h"
#include "text/base64.h"
#include "utf8_text.h"

namespace hgm::cli {
namespace {

void AppendHex(std::string& out, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
}

}  // namespace

std::string TextName(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = tools::Utf8SequenceLength(text, i);
        // U+0080..U+009F are control characters too (C2 80 .. C2 9F).
        const bool c1Control =
            length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        // A bad byte is escaped alone and the scan resumes at the next one, so valid text after it
        // survives; a C1 control is escaped as both its bytes.
        if (length == 0 || c1Control) {
            for (std::size_t k = 0; k < (c1Control ? 2 : 1); ++k) {
                AppendHex(out, static_cast<unsigned char>(text[i + k]));
            }
            i += c1Control ? 2 : 1;
            continue;
        }
        if (length > 1) {
            out.append(text.substr(i, length));
        } else if (c == '\\') {
            // Doubled so that a backslash in the name can't be mistaken for the start of an
            // escape.
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            AppendHex(out, c);
        } else {
            out += static_cast<char>(c);
        }
        i += length;
    }
    return out;
}

void AddFileName(tools::JsonWriter& json, std::string_view path) {
    json.Key("file").String(path);
    if (!tools::IsValidUtf8(path)) json.Key("file_name_bytes").String(NameBytes(path));
}

std::string ReadableName(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size();) {
        const std::size_t length = tools::Utf8SequenceLength(path, i);
        if (length == 0) {
            // U+FFFD in UTF-8, once for each bad byte, so different names can come out the same.
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(path.substr(i, length));
            i += length;
        }
    }
    return out;
}

// An empty result tells the reader that the readable name is already exact.
std::string NameBytes(std::string_view path) {
    if (tools::IsValidUtf8(path)) return {};
    return Base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(path.data()), path.size()));
}

}  // namespace hgm::cli
