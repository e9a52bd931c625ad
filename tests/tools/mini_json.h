#pragma once
// A minimal JSON reader for checking the tool's output: it accepts exactly the JSON grammar
// (raising std::runtime_error otherwise), so a test also catches output that does not parse.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hgm_test {

struct TJson {
    enum class TKind { Null, Bool, Number, String, Array, Object } Kind = TKind::Null;
    bool Bool = false;
    double Number = 0;
    std::string String;
    std::vector<TJson> Array;
    std::map<std::string, TJson> Object;

    const TJson& operator[](const std::string& key) const;  // throws when missing
    bool Has(const std::string& key) const { return Object.count(key) != 0; }
};

TJson ParseJson(const std::string& text);

}  // namespace hgm_test
