// Feeds arbitrary bytes to the BMP reader. Whatever it accepts must also write back and convert.
#include <cstddef>
#include <cstdint>

#include "fuzz_target.h"
#include "vcl/bitmap.h"
#include "vcl/bmp.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vcl::TBytesStream stream({data, size});
    vcl::TBitmap bitmap;
    try {
        // Small pictures keep each run fast; the checks against the limit are the same code.
        vcl::ReadBmp(stream, bitmap, vcl::TImageLimits{1u << 16});
    } catch (const vcl::Exception&) {
        return 0;
    }
    vcl::TMemoryStream out;
    vcl::WriteBmp(bitmap, out);
    if (static_cast<std::uint64_t>(out.Size()) != vcl::BmpFileSize(bitmap)) __builtin_trap();
    out.SetPosition(0);
    vcl::TBitmap again;
    vcl::ReadBmp(out, again);  // our own output must always be readable
    bitmap.SetPixelFormat(vcl::pf24bit);
    return 0;
}
