#pragma once
// Where a written page is, as the programs print it: a file:// URL, which terminals make
// clickable and xdg-open or a browser open, whatever bytes the folder's name holds.
#include <string>
#include <string_view>

namespace tools {

// "file://" and the absolute path, each byte but letters, digits, "-._~" and "/" as %XX.
std::string FileUrl(std::string_view absolutePath);

// The page's file:// URL (of its absolute path) when standard output is a terminal, for a
// person to open; the path as given otherwise, for scripts.
std::string PageLocationForStdout(const std::string& path);

}  // namespace tools
