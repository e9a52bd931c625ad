// Feeds arbitrary bytes to the GIF reader, with the signature mended so that mutations reach
// giflib.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_target.h"
#include "picture_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> file(data, data + size);
    if (file.size() >= 6) {
        const bool old = file[4] == '7';
        std::memcpy(file.data(), old ? "GIF87a" : "GIF89a", 6);
    }
    fuzzcheck::DecodeAndCheck(file, {vcl::TPictureFormat::Gif},
                              {vcl::pf1bit, vcl::pf4bit, vcl::pf8bit});
    return 0;
}
