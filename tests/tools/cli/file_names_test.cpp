// File names in text and JSON output.
#include "text/file_names.h"

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "json_writer.h"

namespace hgm::cli {
namespace {

// Covers the two ways a file name is shown. Text output must stay on one line and harmless to a
// terminal, so control characters and invalid UTF-8 become visible escapes. JSON keeps a readable
// name and adds the exact bytes in base64 only when the name is not valid UTF-8.
struct TextRow {
    const char* name;
    std::string file;
    const char* shown;
};

void PrintTo(const TextRow& row, std::ostream* out) {
    *out << row.name;
}

class TextFileName : public ::testing::TestWithParam<TextRow> {};

TEST_P(TextFileName, EscapesControlCharactersAndBytesThatAreNotUtf8) {
    EXPECT_EQ(TextName(GetParam().file), GetParam().shown);
}

// The name with a null needs its length of 9, or the string would end at "nul". The CSI row splits
// its literal because \x9b would otherwise swallow the 2 that follows. Backslashes are doubled so
// that a real one cannot pass for an escape.
const TextRow kTextRows[] = {
    {"plain", "photo.png", "photo.png"},
    {"utf8 passes through", "été/ünï 写真.png", "été/ünï 写真.png"},
    {"newline", "a\nb.png", "a\\nb.png"},
    {"tab and return", "tab\there\r.png", "tab\\there\\r.png"},
    {"terminal colour sequence", "\x1b[31mred.png", "\\x1b[31mred.png"},
    {"nul", std::string("nul\0x.png", 9), "nul\\x00x.png"},
    {"del", "del\x7f.png", "del\\x7f.png"},
    {"the 8 bit CSI",
     "\xc2\x9b"
     "2J.png",
     "\\xc2\\x9b2J.png"},
    {"latin1", "latin1-\xe9t\xe9.png", "latin1-\\xe9t\\xe9.png"},
    {"half a character", "cut-\xe5\x86.png", "cut-\\xe5\\x86.png"},
    {"backslash", "back\\slash.png", "back\\\\slash.png"},
};

INSTANTIATE_TEST_SUITE_P(FileNames, TextFileName, ::testing::ValuesIn(kTextRows),
                         fixtures::CaseNameOfRow());

TEST(FileNames, JsonGivesTheExactBytesWhenTheNameIsNotUtf8) {
    struct Row {
        std::string name;
        const char* json;
    };
    const Row rows[] = {
        {"photo.png", R"({"file":"photo.png"})"},
        {"a\nb.png", R"({"file":"a\nb.png"})"},
        {"été.png", R"({"file":"été.png"})"},
        // "\xff" shows as U+FFFD; the bytes 61 ff 2e 70 6e 67 in base64 identify the file.
        {"a\xff.png", "{\"file\":\"a\xef\xbf\xbd.png\",\"file_name_bytes\":\"Yf8ucG5n\"}"},
    };
    for (const Row& row : rows) {
        tools::JsonWriter json;
        json.BeginObject();
        AddFileName(json, row.name);
        json.EndObject();
        EXPECT_EQ(json.Text(), row.json);
    }
}

}  // namespace
}  // namespace hgm::cli
