#pragma once
// The JSON reader for checking the tool's output: a strict parser (nlohmann's) behind a small
// value type. It accepts exactly the JSON grammar in UTF-8, and no object with a key twice,
// raising std::runtime_error otherwise, so a test also catches output that does not parse.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hgm_test {

struct Json {
    enum class Type { Null, Bool, Number, String, Array, Object } Kind = Type::Null;
    bool Bool = false;
    double Number = 0;
    std::string String;
    std::vector<Json> Array;
    std::map<std::string, Json> Object;

    const Json& operator[](const std::string& key) const;  // throws when missing
    bool Has(const std::string& key) const { return Object.count(key) != 0; }
};

Json ParseJson(const std::string& text);

// The one record of a --json run over one image: the output is an array whatever the number of
// images, so this raises std::runtime_error unless it holds exactly one element.
Json ParseOnlyRecord(const std::string& text);

}  // namespace hgm_test
