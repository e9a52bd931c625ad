#include "json.h"

#include <cstdio>

namespace designer {

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string JsonList(const std::vector<std::string>& encodedItems) {
    std::string out = "[";
    for (std::size_t i = 0; i < encodedItems.size(); ++i) {
        if (i > 0) out += ", ";
        out += encodedItems[i];
    }
    return out + "]";
}

std::string JsonStrings(const std::vector<std::string>& texts) {
    std::vector<std::string> items;
    items.reserve(texts.size());
    for (const std::string& t : texts) items.push_back(JsonString(t));
    return JsonList(items);
}

}  // namespace designer
