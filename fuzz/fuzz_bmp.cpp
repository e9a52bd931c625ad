// Feeds arbitrary bytes to the BMP reader through the common checks; whatever it accepts must
// also write back, read again and convert.
#include <cstddef>
#include <cstdint>

#include "decode_and_check.h"
#include "fuzz_target.h"
#include "vcl/bmp.h"
#include "vcl/memory_stream.h"

namespace {

void WritesBackAndConverts(vcl::TBitmap& bitmap) {
    vcl::TMemoryStream out;
    vcl::WriteBmp(bitmap, out);
    fuzzcheck::Check(static_cast<std::uint64_t>(out.Size()) == vcl::BmpFileSize(bitmap));
    out.SetPosition(0);
    vcl::TBitmap again;
    vcl::ReadBmp(out, again);  // our own output must always be readable
    bitmap.SetPixelFormat(vcl::pf24bit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcheck::Hooks hooks;
    hooks.formats = {vcl::TPictureFormat::Bmp};
    hooks.limits = vcl::TImageLimits{1u << 16};
    hooks.accepted = WritesBackAndConverts;
    fuzzcheck::DecodeAndCheck(data, size, hooks);
    return 0;
}
