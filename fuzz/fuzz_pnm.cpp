// Feeds arbitrary bytes straight to the PNM decoder (whatever detection would say) through the
// common checks: never a crash, leak, print or read outside the bytes.
#include <cstddef>
#include <cstdint>

#include "codecs/decoders.h"
#include "decode_and_check.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcheck::Hooks hooks;
    hooks.formats = {vcl::TPictureFormat::Pnm};
    hooks.decode = vcl::DecodePnm;
    fuzzcheck::DecodeAndCheck(data, size, hooks);
    // Later pictures of a file of several, one after another and each alone.
    fuzzcheck::CheckFramesInOrder(data, size, hooks, 3);
    return 0;
}
