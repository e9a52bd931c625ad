// Feeds arbitrary bytes straight to the TIFF decoder (whatever detection would say) through the
// common checks: never a crash, leak, print or read outside the bytes; the same on several
// threads.
#include <tiffio.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "codecs/decoders.h"
#include "decode_and_check.h"
#include "fuzz_target.h"

namespace {

// Whatever reaches libtiff's process-wide handlers would be printed on standard error: the
// decoder must keep every message on its own handle.
void Printed(const char*, const char*, va_list) {
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TIFFSetErrorHandler(Printed);
    TIFFSetWarningHandler(Printed);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcheck::Hooks hooks;
    hooks.formats = {vcl::TPictureFormat::Tiff};
    hooks.decode = vcl::DecodeTiff;
    fuzzcheck::DecodeAndCheck(data, size, hooks);
    fuzzcheck::CheckThreadsAgree(data, size, hooks);
    // A later frame (page), chosen by the input's last byte.
    hooks.limits.Frame = size > 0 ? 1 + data[size - 1] % 3 : 1;
    fuzzcheck::DecodeAndCheck(data, size, hooks);
    return 0;
}
