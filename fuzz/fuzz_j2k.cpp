// Feeds arbitrary bytes to the JPEG 2000 reader (openjpeg), JP2 files and raw codestreams alike.
#include <cstddef>
#include <cstdint>

#include "decode_and_check.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcheck::Hooks hooks;
    hooks.formats = {vcl::TPictureFormat::Jpeg2000};
    hooks.pixelFormats = {vcl::pf24bit, vcl::pf32bit};
    fuzzcheck::DecodeAndCheck(data, size, hooks);
    return 0;
}
