#pragma once
// What the fuzz targets of the WebP, GIF and HEIF readers check of every input the loader accepts:
// a picture within the limit, of a format the reader may deliver, whose facts agree with the
// bitmap; and the same rows once more through a sink without rows of its own (the decoders' own
// buffers), delivered by the sink protocol's rules.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "recording_sink.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace fuzzcheck {

inline void Check(bool ok) {
    if (!ok) __builtin_trap();
}

inline void DecodeAndCheck(const std::vector<std::uint8_t>& file,
                           std::initializer_list<vcl::TPictureFormat> formats,
                           std::initializer_list<vcl::TPixelFormat> pixelFormats) {
    // Mutations may turn the file into another form; that form has a target of its own.
    const auto detected = vcl::DetectPictureFormat(file);
    bool ours = false;
    for (const auto f : formats) ours = ours || (detected && *detected == f);
    if (!ours) return;

    const vcl::TImageLimits limits{1u << 20};
    vcl::TBitmap bitmap;
    vcl::TPictureReport report;
    try {
        vcl::TBytesStream stream(file);
        report = vcl::ReadPicture(stream, bitmap, limits);
    } catch (const vcl::Exception&) {
        return;
    }
    const vcl::TPictureFacts& facts = report.Facts;
    Check(facts.Format == *detected);
    bool delivered = false;
    for (const auto f : pixelFormats) delivered = delivered || f == bitmap.PixelFormat();
    Check(delivered);
    Check(bitmap.Width() > 0 && bitmap.Height() > 0);
    Check(static_cast<std::uint64_t>(bitmap.Width()) *
              static_cast<std::uint64_t>(bitmap.Height()) <=
          limits.MaxPixels);
    Check(facts.Width == bitmap.Width() && facts.Height == bitmap.Height() && facts.Frames >= 1);
    const auto palette = bitmap.PaletteEntries();
    if (facts.TransparentIndex) {
        Check(*facts.TransparentIndex >= 0 &&
              static_cast<std::size_t>(*facts.TransparentIndex) < palette.size());
    }

    codectest::RecordingSink sink;
    try {
        vcl::TBytesStream stream(file);
        vcl::DecodePicture(stream, sink, limits);
    } catch (const vcl::Exception&) {
        Check(false);  // accepted once, it must be accepted again
    }
    Check(sink.ended && sink.layout.Format == bitmap.PixelFormat());
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        Check(sink.rows[static_cast<std::size_t>(y)] ==
              std::vector<std::uint8_t>(row, row + bitmap.RowBytes()));
    }
}

}  // namespace fuzzcheck
