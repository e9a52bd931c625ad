// The tests' JSON reader refuses what a strict reader refuses, so that a writer that regressed
// to C's number or string forms would fail the tests that read its output.
#include "mini_json.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace hgm_test {
namespace {

// Each row breaks one rule of the grammar, of UTF-8 or of unique keys, and must end in
// std::runtime_error; an exception of the library's own type would fail the row.
TEST(MiniJson, RefusesWhatIsNotJson) {
    const struct {
        const char* what;
        std::string text;
    } rows[] = {
        {"C's not-a-number", R"({"mean": -nan})"},
        {"C's infinity", R"([inf])"},
        {"a hexadecimal number", R"([0x1F])"},
        {"a leading zero", R"([01])"},
        {"a bare point", R"([1.])"},
        {"a plus sign", R"([+1])"},
        {"a short escape", R"(["\u00e"])"},
        {"an escape that is not hexadecimal", R"(["\u00g1"])"},
        {"a lone high surrogate", R"(["\ud800"])"},
        {"a lone low surrogate", R"(["\udc00x"])"},
        {"an unknown escape", R"(["\x41"])"},
        {"raw invalid UTF-8", "[\"\xC3\x28\"]"},
        {"a stray continuation byte", "[\"\x80\"]"},
        {"an overlong encoding", "[\"\xC0\xAF\"]"},
        {"a raw control character", "[\"a\tb\"]"},
        {"a single-quoted string", "['a']"},
        {"a trailing comma", R"([1,])"},
        {"a key twice", R"({"a": 1, "a": 2})"},
        {"a key twice, nested", R"({"o": {"k": 1, "k": 1}})"},
        {"text after the value", R"({} x)"},
        {"nothing", ""},
    };
    for (const auto& row : rows) {
        // The trace names the row in a failure message, as the expectation below reads the same
        // for all of them.
        SCOPED_TRACE(row.what);
        EXPECT_THROW(ParseJson(row.text), std::runtime_error);
    }
}

// The document holds every Json::Type. Its objects o and p both have a key k, which must be
// accepted because keys need to be unique only within one object.
TEST(MiniJson, ReadsEveryKindOfValue) {
    const Json v = ParseJson(
        R"({"n": null, "t": true, "f": false, "i": -12, "x": 2.5e3, "u": 18446744073709551615,
            "s": "a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00", "raw": "é", "a": [1, [], {}],
            "o": {"k": 1}, "p": {"k": 2}})");
    // A missing key cannot pass for null here, since operator[] throws.
    EXPECT_EQ(v["n"].Kind, Json::Type::Null);
    EXPECT_EQ(v["t"].Kind, Json::Type::Bool);
    EXPECT_TRUE(v["t"].Bool);
    EXPECT_FALSE(v["f"].Bool);
    EXPECT_EQ(v["i"].Number, -12);
    EXPECT_EQ(v["x"].Number, 2500);
    // 2^64 - 1 has no exact double; the parsed value and this literal both round to 2^64, so they
    // compare equal.
    EXPECT_EQ(v["u"].Number, 18446744073709551615.0);
    EXPECT_EQ(v["s"].String, "a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(v["raw"].String, "\xC3\xA9");
    // An assertion, because the indexing below would run past a shorter array.
    ASSERT_EQ(v["a"].Array.size(), 3u);
    EXPECT_EQ(v["a"].Array[1].Kind, Json::Type::Array);
    EXPECT_EQ(v["a"].Array[2].Kind, Json::Type::Object);
    EXPECT_EQ(v["o"]["k"].Number, 1);
    EXPECT_EQ(v["p"]["k"].Number, 2);
    EXPECT_FALSE(v.Has("missing"));
    EXPECT_THROW(v["missing"], std::runtime_error);
}

}  // namespace
}  // namespace hgm_test
