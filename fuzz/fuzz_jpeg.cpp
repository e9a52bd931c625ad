// Feeds arbitrary bytes to the JPEG reader through the common checks: it must refuse with a
// toolkit exception or give a pf24bit picture within the limit, the same on several threads.
#include <cstddef>
#include <cstdint>

#include "decode_and_check.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcheck::Hooks hooks;
    hooks.formats = {vcl::TPictureFormat::Jpeg};
    hooks.pixelFormats = {vcl::pf24bit};
    fuzzcheck::DecodeAndCheck(data, size, hooks);
    fuzzcheck::CheckThreadsAgree(data, size, hooks);
    return 0;
}
