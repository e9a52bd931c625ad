/*
 * Checks identifiers and lowers or compares text char by char; lowering and comparison share
 * LowerAscii, so they agree on which characters match.
 */
#include "vcl/ascii_text.h"

#include <algorithm>

namespace vcl {

bool IsAsciiIdentifier(std::string_view name) noexcept {
    // Plain ranges ignore the locale and take negative chars, which std::isalpha must not be
    // given.
    const auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Emptiness is tested first because front() is undefined on an empty view; "_1" passes, "1a"
    // does not.
    if (name.empty() || !letter(name.front())) return false;
    return std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || digit(c); });
}

std::string LowerAsciiText(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
    // The sizes must match first, since std::equal reads a.size() chars from b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

}  // namespace vcl
