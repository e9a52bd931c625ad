// Feeds arbitrary bytes to the BMP reader through a sink that keeps nothing but checks the sink's
// rules, and into a bitmap. Both must agree; whatever is accepted must also write back and
// convert.
#include <cstddef>
#include <cstdint>

#include "fuzz_target.h"
#include "picture_sinks.h"
#include "vcl/bitmap.h"
#include "vcl/bmp.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Small pictures keep each run fast; the checks against the limit are the same code.
    const vcl::TImageLimits limits{1u << 16};
    codectest::CheckingSink sink;
    bool decoded = true;
    try {
        vcl::TBytesStream stream({data, size});
        vcl::DecodePicture(stream, sink, limits);
    } catch (const vcl::Exception&) {
        decoded = false;
    }
    if (!sink.Fault.empty() || decoded != sink.Ended()) __builtin_trap();
    // Detection by content sends the file to this reader, or the two paths need not agree.
    const bool mine = vcl::DetectPictureFormat({data, size}) == vcl::TPictureFormat::Bmp;

    vcl::TBytesStream stream({data, size});
    vcl::TBitmap bitmap;
    try {
        vcl::ReadBmp(stream, bitmap, limits);
    } catch (const vcl::Exception&) {
        if (decoded && mine) __builtin_trap();
        return 0;
    }
    const bool agree =
        decoded && sink.Layout.Width == bitmap.Width() && sink.Layout.Height == bitmap.Height();
    if (mine && !agree) __builtin_trap();
    vcl::TMemoryStream out;
    vcl::WriteBmp(bitmap, out);
    if (static_cast<std::uint64_t>(out.Size()) != vcl::BmpFileSize(bitmap)) __builtin_trap();
    out.SetPosition(0);
    vcl::TBitmap again;
    vcl::ReadBmp(out, again);  // our own output must always be readable
    bitmap.SetPixelFormat(vcl::pf24bit);
    return 0;
}
