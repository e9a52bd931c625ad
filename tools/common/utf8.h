#pragma once
// Checking UTF-8: file names on Linux are bytes, and the tools print them as text.
#include <cstddef>
#include <string_view>

namespace tools {

// Length of the valid UTF-8 sequence starting at text[i] (1 for ASCII), or 0 when it is not one
// (overlong forms, surrogates and values above U+10FFFF count as invalid).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) noexcept;

bool IsValidUtf8(std::string_view text) noexcept;

}  // namespace tools
