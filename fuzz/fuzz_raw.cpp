// Feeds arbitrary bytes to the camera RAW reader (LibRaw). Inputs that stop being a RAW file a
// detector knows are left to the other targets; DNG seeds keep their first directory.
#include <cstddef>
#include <cstdint>

#include "decode_and_check.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcheck::Hooks hooks;
    hooks.formats = {vcl::TPictureFormat::Raw};
    hooks.pixelFormats = {vcl::pf24bit};
    fuzzcheck::DecodeAndCheck(data, size, hooks);
    return 0;
}
