#pragma once
// TJsonWriter: builds one compact JSON text. Strings pass valid UTF-8 through unchanged, escape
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

class TJsonWriter {
  public:
    TJsonWriter& BeginObject();
    TJsonWriter& EndObject();
    TJsonWriter& BeginArray();
    TJsonWriter& EndArray();
    TJsonWriter& Key(std::string_view name);
    TJsonWriter& String(std::string_view text);
    TJsonWriter& Int(std::int64_t value);
    TJsonWriter& Bool(bool value);
    TJsonWriter& Null();
    // Non-finite values are written as null: JSON has no NaN.
    TJsonWriter& Number(double value);
    TJsonWriter& IntArray(std::span<const std::int32_t> values);

    const std::string& Text() const noexcept { return text_; }

  private:
    void BeforeValue();
    std::string text_;
    std::vector<bool> hasItems_;  // one per open container
    bool afterKey_ = false;
};

}  // namespace tools
