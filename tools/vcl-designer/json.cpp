/*
 * Builds JSON lists as text: JsonStrings quotes each string and passes the results to JsonList,
 * which joins them unchanged.
 */
#include "json.h"

#include "json_writer.h"

namespace designer {

std::string JsonString(std::string_view text) {
    return tools::JsonQuote(text);
}

// Items "1" and "2" give "[1, 2]"; an empty vector gives "[]".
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
