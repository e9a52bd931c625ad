#pragma once
// Names for the rows of parameterised tests, so that one row can be run and reported by name
// (--gtest_filter='Suite.Test/8_bit_27_entries', ctest -R ...).
#include <cctype>
#include <string>
#include <string_view>

namespace fixtures {

// `text` as a test name, which GoogleTest takes only of letters, digits and '_': every run of
// other characters becomes one '_', and none is left at either end. "8 bit, 27 entries" gives
// "8_bit_27_entries".
inline std::string CaseName(std::string_view text) {
    std::string name;
    bool gap = false;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            if (gap && !name.empty()) name += '_';
            name += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return name.empty() ? "_" : name;
}

// The name generator for tables whose rows carry a `name`.
struct CaseNameOfRow {
    template <class Info>
    std::string operator()(const Info& info) const {
        return CaseName(info.param.name);
    }
};

}  // namespace fixtures
