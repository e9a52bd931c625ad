// Feeds arbitrary bytes to the GIF reader through the common checks, with the signature mended
// so that mutations reach giflib.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "decode_and_check.h"
#include "fuzz_target.h"

namespace {

void MendSignature(std::vector<std::uint8_t>& file) {
    if (file.size() < 6) return;
    const bool old = file[4] == '7';
    std::memcpy(file.data(), old ? "GIF87a" : "GIF89a", 6);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcheck::Hooks hooks;
    hooks.formats = {vcl::TPictureFormat::Gif};
    hooks.pixelFormats = {vcl::pf1bit, vcl::pf4bit, vcl::pf8bit};
    hooks.mend = MendSignature;
    fuzzcheck::DecodeAndCheck(data, size, hooks);
    // A later frame, composed from those before it, chosen by the input's last byte.
    hooks.limits.Frame = size > 0 ? 1 + data[size - 1] % 3 : 1;
    hooks.pixelFormats.push_back(vcl::pf24bit);  // a later frame is composed in 24 bits
    fuzzcheck::DecodeAndCheck(data, size, hooks);
    fuzzcheck::CheckFramesInOrder(data, size, hooks, 4);
    return 0;
}
