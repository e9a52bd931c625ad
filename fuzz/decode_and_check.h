#pragma once
// What every reader's fuzz target checks of its input, with hooks for what differs by format.
// The input is decoded twice through the tests' checking sink (its own rows offered, then not),
// which must see every rule of the sink protocol kept and the same outcome both times; a picture
// the reader's format takes is then loaded into a bitmap as well, which must give the same
// picture, within the limit and in a pixel format the reader may deliver. A third decoding asks
// for the deep rows of a deeper picture, whose 8-bit rows must be the same. Any break traps.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "checking_sink.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/image_limits.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace fuzzcheck {

inline void Check(bool ok) {
    if (!ok) __builtin_trap();
}

struct Hooks {
    // The formats the target's reader reads: DecodePicture sends other inputs to other readers,
    // whose sink rules are checked but not their picture.
    std::vector<vcl::TPictureFormat> formats;
    // The pixel formats the reader delivers; empty: any the sink protocol allows.
    std::vector<vcl::TPixelFormat> pixelFormats;
    // Small pictures keep each run fast; the checks against the limit are the same code.
    vcl::TImageLimits limits{1u << 20};
    // Mends the input so that mutations get past a signature or checksum to the library.
    void (*mend)(std::vector<std::uint8_t>& file) = nullptr;
    // The reader's decoder called directly, whatever the content says; null: DecodePicture.
    void (*decode)(vcl::TStream& stream, vcl::TPictureSink& sink,
                   const vcl::TImageLimits& limits) = nullptr;
    // More checks of an accepted picture (writing it back, converting it).
    void (*accepted)(vcl::TBitmap& bitmap) = nullptr;
};

// Decodes `file` into `sink`; false when the toolkit refused it.
inline bool DecodeInto(const std::vector<std::uint8_t>& file, codectest::CheckingSink& sink,
                       const Hooks& hooks) {
    try {
        vcl::TBytesStream stream(file);
        if (hooks.decode != nullptr) {
            hooks.decode(stream, sink, hooks.limits);
        } else {
            vcl::DecodePicture(stream, sink, hooks.limits);
        }
    } catch (const vcl::Exception&) {
        Check(!sink.Ended());
        return false;
    }
    Check(sink.Ended());
    return true;
}

inline void DecodeAndCheck(const std::uint8_t* data, std::size_t size, const Hooks& hooks) {
    std::vector<std::uint8_t> file(data, data + size);
    if (hooks.mend != nullptr) hooks.mend(file);

    codectest::CheckingSink offered(codectest::RowUse::Offered);
    codectest::CheckingSink copied(codectest::RowUse::Kept);
    const bool decoded = DecodeInto(file, offered, hooks);
    Check(DecodeInto(file, copied, hooks) == decoded);
    Check(offered.Faults().empty() && copied.Faults().empty());
    if (!decoded) return;
    Check(codectest::Difference(offered, copied).empty());
    codectest::CheckingSink deep(codectest::RowUse::Kept);
    deep.AskDeepRows();
    Check(DecodeInto(file, deep, hooks));
    Check(deep.Faults().empty() && codectest::Difference(deep, copied).empty());

    const vcl::TPictureFacts& facts = offered.Facts();
    const vcl::TPictureLayout& layout = offered.Layout();
    bool ours = false;
    for (const auto f : hooks.formats) ours = ours || facts.Format == f;
    if (!ours) return;
    bool delivered = hooks.pixelFormats.empty();
    for (const auto f : hooks.pixelFormats) delivered = delivered || f == layout.Format;
    Check(delivered);
    Check(static_cast<std::uint64_t>(layout.Width) * static_cast<std::uint64_t>(layout.Height) <=
          hooks.limits.MaxPixels);

    // Detection by content sends the file to this reader, or loading it need not agree.
    const auto detected = vcl::DetectPictureFormat(file);
    if (!detected || *detected != facts.Format) return;
    vcl::TBitmap bitmap;
    try {
        vcl::TBytesStream stream(file);
        vcl::ReadPicture(stream, bitmap, hooks.limits);
    } catch (const vcl::Exception&) {
        Check(false);  // decoded twice, it must load too
    }
    Check(bitmap.PixelFormat() == layout.Format && bitmap.Width() == layout.Width &&
          bitmap.Height() == layout.Height && bitmap.RowBytes() == layout.RowBytes());
    for (int y = 0; y < bitmap.Height(); ++y) {
        Check(!codectest::FirstDifferentByte(layout, copied.RowData(y), bitmap.ScanLine(y)));
    }
    if (hooks.accepted != nullptr) hooks.accepted(bitmap);
}

// Frames 0 to `frames` - 1 read on one from the next (TPictureFrames) have each the outcome of
// that frame read alone: the same recording, or a refusal by both.
inline void CheckFramesInOrder(const std::uint8_t* data, std::size_t size, const Hooks& hooks,
                               int frames) {
    std::vector<std::uint8_t> file(data, data + size);
    if (hooks.mend != nullptr) hooks.mend(file);
    vcl::TBytesStream stream(file);
    vcl::TPictureFrames reader(stream);
    for (int frame = 0; frame < frames; ++frame) {
        Hooks alone = hooks;
        alone.decode = nullptr;
        alone.limits.Frame = frame;
        codectest::CheckingSink single(codectest::RowUse::Kept);
        const bool decoded = DecodeInto(file, single, alone);
        codectest::CheckingSink inRun(codectest::RowUse::Kept);
        bool read = true;
        try {
            reader.Decode(inRun, alone.limits);
        } catch (const vcl::Exception&) {
            read = false;
        }
        Check(read == decoded && inRun.Faults().empty());
        if (decoded) Check(codectest::Difference(single, inRun).empty());
    }
}

// The same input decoded on several threads (TIFF strips and tiles, JPEG restart intervals) must
// come out as on one: refused both times, or the same picture.
inline void CheckThreadsAgree(const std::uint8_t* data, std::size_t size, Hooks hooks) {
    std::vector<std::uint8_t> file(data, data + size);
    if (hooks.mend != nullptr) hooks.mend(file);
    codectest::CheckingSink one(codectest::RowUse::Kept);
    codectest::CheckingSink many(codectest::RowUse::Kept);
    const bool decoded = DecodeInto(file, one, hooks);
    hooks.limits.Threads = 4;
    hooks.limits.SplitPixels = 0;
    Check(DecodeInto(file, many, hooks) == decoded);
    Check(many.Faults().empty());
    if (decoded) Check(codectest::Difference(one, many).empty());
}

}  // namespace fuzzcheck
