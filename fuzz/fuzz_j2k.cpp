// Feeds arbitrary bytes to the JPEG 2000 reader (openjpeg), JP2 files and raw codestreams alike.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_target.h"
#include "picture_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> file(data, data + size);
    fuzzcheck::DecodeAndCheck(file, {vcl::TPictureFormat::Jpeg2000}, {vcl::pf24bit, vcl::pf32bit});
    return 0;
}
