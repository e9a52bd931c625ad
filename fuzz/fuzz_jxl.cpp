// Feeds arbitrary bytes to the JPEG XL reader (libjxl), bare codestreams and the container alike.
#include <cstddef>
#include <cstdint>

#include "decode_and_check.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcheck::Hooks hooks;
    hooks.formats = {vcl::TPictureFormat::JpegXl};
    hooks.pixelFormats = {vcl::pf24bit, vcl::pf32bit};
    fuzzcheck::DecodeAndCheck(data, size, hooks);
    return 0;
}
