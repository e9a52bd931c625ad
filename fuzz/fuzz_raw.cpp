// Feeds arbitrary bytes to the camera RAW reader (LibRaw). Inputs that stop being a RAW file a
// detector knows are left to the other targets; DNG seeds keep their first directory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_target.h"
#include "picture_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> file(data, data + size);
    fuzzcheck::DecodeAndCheck(file, {vcl::TPictureFormat::Raw}, {vcl::pf24bit});
    return 0;
}
