#pragma once
// UTF-8 checks for text that comes from outside as bytes (file names, names in packages).
#include <cstddef>
#include <string_view>

namespace tools {

// Length of the valid UTF-8 sequence starting at text[i] (1 for ASCII), or 0 when it is not one
// (overlong forms, surrogates and values above U+10FFFF count as invalid).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) noexcept;

bool IsValidUtf8(std::string_view text) noexcept;

}  // namespace tools
