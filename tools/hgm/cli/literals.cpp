/*
 * Turns command-line text into colours, counts, sizes and picture formats, with an empty optional
 * for whatever does not parse. The functions keep no state and build on each other: ParseColor on
 * ParseHex, ParseSize on ParseCount, OutputFormatOfPath on ParseOutputFormat.
 */
#include "cli/literals.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string>

#include "vcl/ascii_text.h"

namespace hgm::cli {
namespace {

std::optional<std::uint32_t> ParseHex(std::string_view digits) {
    // Eight digits of four bits fill the 32-bit value exactly; a ninth would shift the first one
    // out.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
        const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                  : -1;
        if (d < 0) return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    return value;
}

}  // namespace

std::optional<vcl::TColor> ParseColor(std::string_view text) {
    if (text.size() == 7 && text[0] == '#') {
        const auto rgb = ParseHex(text.substr(1));
        if (!rgb) return std::nullopt;
        // The shifts leave the higher bits in place: for "#FF8000" the second argument is 0xFF80,
        // and only its low byte, 0x80, is the green.
        return vcl::RGB(*rgb >> 16, *rgb >> 8, *rgb);
    }
    if (text.size() >= 2 && text[0] == '$') {
        return ParseHex(text.substr(1));  // already $00BBGGRR; the top byte is kept as given
    }
    return std::nullopt;
}

std::optional<std::uint64_t> ParseCount(std::string_view text, std::uint64_t min,
                                        std::uint64_t max) {
    // Nineteen digits reach at most 9999999999999999999, which 64 bits hold, so the loop cannot
    // wrap. Leading zeros count toward the limit.
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value < min || value > max) return std::nullopt;
    return value;
}

std::optional<ImageSize> ParseSize(std::string_view text) {
    // The split is at the first x, so "640x480x2" leaves "480x2" as the height, which ParseCount
    // refuses.
    const auto x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    const auto w = ParseCount(text.substr(0, x), 1, kMax);
    const auto h = ParseCount(text.substr(x + 1), 1, kMax);
    if (!w || !h) return std::nullopt;
    return ImageSize{static_cast<int>(*w), static_cast<int>(*h)};
}

std::optional<vcl::TPictureFormat> ParseOutputFormat(std::string_view text) {
    const std::string name = vcl::LowerAsciiText(text);
    if (name == "bmp") return vcl::TPictureFormat::Bmp;
    if (name == "png") return vcl::TPictureFormat::Png;
    return std::nullopt;
}

std::optional<vcl::TPictureFormat> OutputFormatOfPath(std::string_view path) {
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: "out.d/image" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return std::nullopt;
    }
    return ParseOutputFormat(path.substr(dot + 1));
}

const char* ExtensionOf(vcl::TPictureFormat format) noexcept {
    return format == vcl::TPictureFormat::Png ? "png" : "bmp";
}

}  // namespace hgm::cli
