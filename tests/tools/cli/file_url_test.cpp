// The page's place as the commands print it on a terminal: a file:// URL that a browser opens
// at that very file, whatever the folder's name holds.
#include "file_url.h"

#include <gtest/gtest.h>

namespace {

TEST(FileUrl, EncodesEveryByteAUrlWouldMisread) {
    const struct {
        const char* path;
        const char* url;
    } rows[] = {
        {"/home/ana/hgm-demo/index.html", "file:///home/ana/hgm-demo/index.html"},
        {"/a_b.c~d/E-9", "file:///a_b.c~d/E-9"},                        // unreserved, kept
        {"/my pics/index.html", "file:///my%20pics/index.html"},        // a space
        {"/r#1/50%?/index.html", "file:///r%231/50%25%3F/index.html"},  // fragment, query, escape
        {"/x;y=z&w+v:u@t,s'(!)*$/p", "file:///x%3By%3Dz%26w%2Bv%3Au%40t%2Cs%27%28%21%29%2A%24/p"},
        {"/caf\xC3\xA9/\xE7\x94\xBB", "file:///caf%C3%A9/%E7%94%BB"},  // UTF-8, byte by byte
        {"/bad\xFF\x01", "file:///bad%FF%01"},                         // not UTF-8, control
        {"/back\\slash\"quote", "file:///back%5Cslash%22quote"},
    };
    for (const auto& row : rows) EXPECT_EQ(tools::FileUrl(row.path), row.url) << row.path;
}

}  // namespace
