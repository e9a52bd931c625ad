// File names in text and JSON output.
#include "cli/file_names.h"

#include <gtest/gtest.h>

#include "json_writer.h"

namespace hgm::cli {
namespace {

TEST(FileNames, TextEscapesControlCharactersAndBytesThatAreNotUtf8) {
    struct Row {
        std::string name;
        const char* shown;
    };
    const Row rows[] = {
        {"photo.png", "photo.png"},
        {"été/ünï 写真.png", "été/ünï 写真.png"},  // UTF-8 passes through
        {"a\nb.png", "a\\nb.png"},
        {"tab\there\r.png", "tab\\there\\r.png"},
        {"\x1b[31mred.png", "\\x1b[31mred.png"},  // a terminal colour sequence
        {std::string("nul\0x.png", 9), "nul\\x00x.png"},
        {"del\x7f.png", "del\\x7f.png"},
        {"\xc2\x9b"
         "2J.png",
         "\\xc2\\x9b2J.png"},  // U+009B, the 8-bit CSI
        {"latin1-\xe9t\xe9.png", "latin1-\\xe9t\\xe9.png"},
        {"cut-\xe5\x86.png", "cut-\\xe5\\x86.png"},  // half a character
        {"back\\slash.png", "back\\\\slash.png"},
    };
    for (const Row& row : rows) EXPECT_EQ(TextName(row.name), row.shown) << row.shown;
}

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
        tools::TJsonWriter json;
        json.BeginObject();
        AddFileName(json, row.name);
        json.EndObject();
        EXPECT_EQ(json.Text(), row.json);
    }
}

}  // namespace
}  // namespace hgm::cli
