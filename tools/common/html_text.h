#pragma once
// Text for HTML pages: markup characters escaped, so that the text may stand in an element or in
// a quoted attribute, and bytes that are not valid UTF-8 replaced with U+FFFD, so that a page
// declared as UTF-8 holds only UTF-8 (file names on Linux are bytes, not text). Control characters
// below U+0020 other than tab, line feed and carriage return become U+FFFD too: XML cannot hold
// them, so an SVG chart titled with such a name would not parse.
#include <string>
#include <string_view>

namespace tools {

std::string HtmlEscape(std::string_view text);

}  // namespace tools
