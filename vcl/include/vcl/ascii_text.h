#pragma once
// The toolkit's one rule for identifiers and its one case folding: ASCII only, whatever the
// locale, as the names in components, type information and package descriptions are.
#include <string>
#include <string_view>

namespace vcl {

// A letter or '_', then letters, digits and '_'.
bool IsAsciiIdentifier(std::string_view name) noexcept;

// 'A'..'Z' to 'a'..'z'; every other byte unchanged.
constexpr char LowerAscii(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The text with 'A'..'Z' folded to 'a'..'z': how file extensions, option words and output names
// are compared.
std::string LowerAsciiText(std::string_view text);

// Equal but for the case of ASCII letters.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept;

}  // namespace vcl
