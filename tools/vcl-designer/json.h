#pragma once
// Just enough JSON for the host's reports: quoted strings (UTF-8 passed through) and lists.
#include <string>
#include <string_view>
#include <vector>

namespace designer {

std::string JsonString(std::string_view text);
std::string JsonList(const std::vector<std::string>& encodedItems);  // items already encoded
std::string JsonStrings(const std::vector<std::string>& texts);

}  // namespace designer
