#pragma once
// JsonWriter: builds one compact JSON text. Strings pass valid UTF-8 through unchanged, escape
// quotes, backslashes and control characters, and replace bytes that are not valid UTF-8 with
// U+FFFD so that the output always parses (file names on Linux are bytes, not text).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// The JSON string literal for `text`, quotes included.
std::string JsonQuote(std::string_view text);

class JsonWriter {
  public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view name);
    JsonWriter& String(std::string_view text);
    JsonWriter& Int(std::int64_t value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();
    // Non-finite values are written as null: JSON has no NaN.
    JsonWriter& Number(double value);
    JsonWriter& IntArray(std::span<const std::int32_t> values);

    const std::string& Text() const noexcept { return text_; }

  private:
    void BeforeValue();
    std::string text_;
    std::vector<bool> hasItems_;  // one per open container
    bool afterKey_ = false;
};

}  // namespace tools
