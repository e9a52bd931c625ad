#pragma once
// Just enough JSON for the host's reports: quoted strings and lists. Strings keep valid UTF-8
// and replace bytes that are not with U+FFFD (names of files and exports are bytes).
#include <string>
#include <string_view>
#include <vector>

namespace designer {

std::string JsonString(std::string_view text);
std::string JsonList(const std::vector<std::string>& encodedItems);  // items already encoded
std::string JsonStrings(const std::vector<std::string>& texts);

}  // namespace designer
