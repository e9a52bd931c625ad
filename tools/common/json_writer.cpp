/*
 * Builds JSON by appending straight to one string, with no tree held in memory. Each call that
 * starts a value, and Key too, first runs BeforeValue, which looks at the innermost open container
 * to decide whether a comma is due. Key then raises a flag so that the value after it gets no
 * comma. Calls must therefore come in document order, with one value after each key. The stack
 * records only whether a container has items, not its kind, so the caller pairs BeginObject with
 * EndObject and BeginArray with EndArray.
 */
#include "json_writer.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "utf8_text.h"

namespace tools {

std::string JsonQuote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // A bad byte costs one replacement and the scan resumes at the very next byte, so a
            // text cut off after E2 82 ends in two U+FFFD.
            if (const std::size_t n = Utf8SequenceLength(text, i); n != 0) {
                out.append(text.substr(i, n));
                i += n;
            } else {
                out += "\xEF\xBF\xBD";
                ++i;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", c);
                    out += escape;
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
    return out;
}

void JsonWriter::BeforeValue() {
    // The comma, if any, went in before the key, so the value only clears the flag.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // A value at the top level has no container and gets no comma.
    if (!hasItems_.empty()) {
        if (hasItems_.back()) text_ += ',';
        hasItems_.back() = true;
    }
}

JsonWriter& JsonWriter::BeginObject() {
    // Must run before the push: the comma belongs to the parent container, not to the new one.
    BeforeValue();
    text_ += '{';
    hasItems_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    assert(!hasItems_.empty() && !afterKey_);
    hasItems_.pop_back();
    text_ += '}';
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    text_ += '[';
    hasItems_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    assert(!hasItems_.empty() && !afterKey_);
    hasItems_.pop_back();
    text_ += ']';
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
    BeforeValue();
    text_ += JsonQuote(name);
    text_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
    BeforeValue();
    text_ += JsonQuote(text);
    return *this;
}

JsonWriter& JsonWriter::Int(std::int64_t value) {
    BeforeValue();
    text_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    BeforeValue();
    text_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    text_ += "null";
    return *this;
}

JsonWriter& JsonWriter::Number(double value) {
    BeforeValue();
    if (!std::isfinite(value)) {
        text_ += "null";
        return *this;
    }
    // The shortest text that reads back as the same double has at most 24 characters, so the
    // buffer suffices and the error code is not looked at.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text_.append(buffer, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::IntArray(std::span<const std::int32_t> values) {
    BeginArray();
    for (const std::int32_t v : values) Int(v);
    return EndArray();
}

}  // namespace tools
