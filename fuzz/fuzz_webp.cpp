// Feeds arbitrary bytes to the WebP reader through the common checks. The RIFF signature and
// length are mended first, since otherwise almost every mutation stops at the length check
// before libwebp sees it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "decode_and_check.h"
#include "fuzz_target.h"

namespace {

void MendRiff(std::vector<std::uint8_t>& file) {
    if (file.size() < 12) return;
    std::memcpy(file.data(), "RIFF", 4);
    std::memcpy(file.data() + 8, "WEBP", 4);
    const auto length = static_cast<std::uint32_t>(file.size() - 8);
    for (std::size_t i = 0; i < 4; ++i) file[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcheck::Hooks hooks;
    hooks.formats = {vcl::TPictureFormat::WebP};
    hooks.pixelFormats = {vcl::pf24bit, vcl::pf32bit};
    hooks.mend = MendRiff;
    fuzzcheck::DecodeAndCheck(data, size, hooks);
    // A later frame, composed from those before it, chosen by the input's last byte.
    hooks.limits.Frame = size > 0 ? 1 + data[size - 1] % 3 : 1;
    fuzzcheck::DecodeAndCheck(data, size, hooks);
    return 0;
}
