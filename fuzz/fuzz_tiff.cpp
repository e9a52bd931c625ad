// Feeds arbitrary bytes to the TIFF decoder: it must refuse with a toolkit exception or deliver
// a whole picture within the limit through the sink protocol, never crash, leak, print or read
// outside the bytes.
#include <tiffio.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "checking_sink.h"
#include "codecs/decoders.h"
#include "fuzz_target.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"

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
    vcl::TBytesStream stream({data, size});
    fuzzing::CheckingSink sink;
    const vcl::TImageLimits limits{1u << 20};
    try {
        vcl::DecodeTiff(stream, sink, limits);
    } catch (const vcl::Exception&) {
        return 0;
    }
    const vcl::TBitmap& bitmap = sink.Bitmap().Bitmap();
    if (!sink.Ended() ||
        static_cast<std::uint64_t>(bitmap.Width()) * static_cast<std::uint64_t>(bitmap.Height()) >
            limits.MaxPixels ||
        sink.Bitmap().Facts().Format != vcl::TPictureFormat::Tiff ||
        sink.Bitmap().Facts().Frames < 1) {
        __builtin_trap();
    }
    return 0;
}
