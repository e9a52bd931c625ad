// Feeds arbitrary bytes to the JPEG reader through a sink that keeps nothing but checks the
// sink's rules, and into a bitmap: both must agree, refuse with a toolkit exception or give a
// pf24bit picture within the limit, never crash or read outside the bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz_target.h"
#include "picture_sinks.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vcl::TImageLimits limits{1u << 20};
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
    const bool mine = vcl::DetectPictureFormat({data, size}) == vcl::TPictureFormat::Jpeg;

    vcl::TBytesStream stream({data, size});
    vcl::TBitmap bitmap;
    try {
        vcl::ReadJpeg(stream, bitmap, limits);
    } catch (const vcl::Exception&) {
        if (decoded && mine) __builtin_trap();
        return 0;
    }
    const bool agree =
        decoded && sink.Layout.Width == bitmap.Width() && sink.Layout.Height == bitmap.Height();
    if ((mine && !agree) || bitmap.PixelFormat() != vcl::pf24bit ||
        static_cast<std::uint64_t>(bitmap.Width()) * static_cast<std::uint64_t>(bitmap.Height()) >
            limits.MaxPixels) {
        __builtin_trap();
    }
    return 0;
}
