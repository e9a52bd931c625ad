// Feeds arbitrary bytes to the HEIF/AVIF reader (libheif with its HEVC and AV1 decoders) through
// the common checks.
#include <cstddef>
#include <cstdint>

#include "decode_and_check.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcheck::Hooks hooks;
    hooks.formats = {vcl::TPictureFormat::Heif, vcl::TPictureFormat::Avif};
    hooks.pixelFormats = {vcl::pf24bit, vcl::pf32bit};
    fuzzcheck::DecodeAndCheck(data, size, hooks);
    return 0;
}
