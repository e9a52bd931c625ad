/*
 * Turns a file path into the text a program prints for it. PageLocationForStdout makes the path
 * absolute and normal, then passes it to FileUrl for escaping.
 */
#include "file_url.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace tools {

namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string FileUrl(std::string_view absolutePath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char ch : absolutePath) {
        // A plain char may be negative, which would break the shift and the index into kHex for
        // bytes from 0x80 up.
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c) || c == '/') {
            url += ch;
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0xF];
        }
    }
    return url;
}

std::string PageLocationForStdout(const std::string& path) {
    if (::isatty(STDOUT_FILENO) != 1) return path;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return path;  // no current folder to resolve against: the path is still true
    // Normalising is purely textual, so the page need not exist.
    return FileUrl(absolute.lexically_normal().string());
}

}  // namespace tools
