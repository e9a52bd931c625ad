// The one identifier rule and case folding that component names, enumeration members and package
// descriptions share: ASCII only, so a locale never changes what a name is.
#include "vcl/ascii_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string_view>

namespace {

// Row tables check the ASCII identifier test and the case-insensitive comparison, and two single
// calls check the lower-casing. The first two tests run under whatever locale the process has. The
// last one switches the process-wide LC_CTYPE, repeats a few checks on non-ASCII bytes, and puts
// the saved locale back so that later tests are unaffected.
TEST(AsciiText, IdentifiersAreAsciiLettersDigitsAndUnderscores) {
    const struct {
        std::string_view name;
        bool identifier;
    } rows[] = {
        {"Panel1", true},   {"_x", true},   {"_", true},
        {"a_B_9", true},    {"", false},    {"1a", false},
        {"a-b", false},     {"a b", false}, {"\xC3\xA9t\xC3\xA9", false},
        {"caf\xE9", false}, {"A\t", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(vcl::IsAsciiIdentifier(row.name), row.identifier) << row.name;
    }
}

TEST(AsciiText, CaseFoldsOnlyAsciiLetters) {
    const struct {
        std::string_view a;
        std::string_view b;
        bool equal;
    } rows[] = {
        {"Panel1", "PANEL1", true}, {"panel1", "Panel1", true}, {"", "", true},
        {"Panel", "Panel1", false}, {"[", "{", false},          {"@", "`", false},
        {"\xC9", "\xE9", false},  // Latin-1 letters are not folded
    };
    // "[" and "{", like "@" and "`", differ by the same 0x20 as a letter's two cases, so a fold
    // that flips that bit without a range check would call them equal.
    for (const auto& row : rows) {
        EXPECT_EQ(vcl::EqualsIgnoringAsciiCase(row.a, row.b), row.equal) << row.a << " " << row.b;
    }
    EXPECT_EQ(vcl::LowerAsciiText("Photo.PNG"), "photo.png");
    EXPECT_EQ(vcl::LowerAsciiText("[@]\xC9"), "[@]\xC9");
}

TEST(AsciiText, TheLocaleChangesNothing) {
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    // Copied at once, because the next setlocale call may overwrite the string it returned.
    const std::string saved = previous != nullptr ? previous : "C";
    // A null result leaves the locale as it was, so skipping here needs no restore.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
    EXPECT_FALSE(vcl::IsAsciiIdentifier("\xC3\xA9"));
    EXPECT_TRUE(vcl::EqualsIgnoringAsciiCase("Ab", "aB"));
    EXPECT_EQ(vcl::LowerAsciiText("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");
    std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
