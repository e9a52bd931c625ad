// Feeds arbitrary bytes to the JPEG reader: it must refuse with a toolkit exception or give a
// pf24bit picture within the limit, never crash or read outside the bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz_target.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vcl::TBytesStream stream({data, size});
    vcl::TBitmap bitmap;
    const vcl::TImageLimits limits{1u << 20};
    try {
        vcl::ReadJpeg(stream, bitmap, limits);
    } catch (const vcl::Exception&) {
        return 0;
    }
    if (bitmap.PixelFormat() != vcl::pf24bit ||
        static_cast<std::uint64_t>(bitmap.Width()) * static_cast<std::uint64_t>(bitmap.Height()) >
            limits.MaxPixels) {
        __builtin_trap();
    }
    return 0;
}
