// Feeds arbitrary bytes to the PNM decoder: it must refuse with a toolkit exception or deliver
// a whole picture within the limit through the sink protocol, never crash, leak, print or read
// outside the bytes.
#include <cstddef>
#include <cstdint>

#include "checking_sink.h"
#include "codecs/decoders.h"
#include "fuzz_target.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vcl::TBytesStream stream({data, size});
    fuzzing::CheckingSink sink;
    const vcl::TImageLimits limits{1u << 20};
    try {
        vcl::DecodePnm(stream, sink, limits);
    } catch (const vcl::Exception&) {
        return 0;
    }
    const vcl::TBitmap& bitmap = sink.Bitmap().Bitmap();
    if (!sink.Ended() ||
        static_cast<std::uint64_t>(bitmap.Width()) * static_cast<std::uint64_t>(bitmap.Height()) >
            limits.MaxPixels ||
        sink.Bitmap().Facts().Format != vcl::TPictureFormat::Pnm ||
        sink.Bitmap().Facts().Frames < 1) {
        __builtin_trap();
    }
    return 0;
}
