#pragma once
// The decoders, one per file form, each delivering one picture to a sink (see picture_sink.h),
// and the one table of them from which a form's name, its detection, the dispatch to its decoder
// and the list of known forms in messages all read. A decoder reads from the stream's position; it
// raises EInvalidGraphic with a reason that does not name the file (the loader adds the name), and
// it never lets a library's error handling jump across C++ frames.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "vcl/image_limits.h"
#include "vcl/picture_sink.h"

namespace vcl {

class TStream;

void DecodeBmp(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
void DecodePng(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
void DecodeJpeg(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
void DecodeTiff(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
void DecodeWebP(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
void DecodeGif(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
void DecodePnm(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
// HEIF and AVIF share one container and one library.
void DecodeHeif(TStream& stream, TPictureSink& sink, const TImageLimits& limits);

// The leading bytes a sniff sees: this many, or the whole of a shorter file (an ISO media file
// lists its brands there).
constexpr std::size_t kDetectionBytes = 64;

// One file form. Optional fields come after `decode` with a default (nullptr), so that the rows
// of forms without them stay as they are.
struct DecoderRow {
    TPictureFormat format;
    const char* name;  // as PictureFormatName gives it, and as messages list it
    // Whether the file's leading bytes announce this form. Signatures do not overlap, except
    // where a sniff says how it leaves a form to another (HEIF and AVIF).
    bool (*sniff)(std::span<const std::uint8_t> head) noexcept;
    void (*decode)(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
};

// Every form the readers know, in the order messages list them.
std::span<const DecoderRow> Decoders() noexcept;

// The row whose sniff knows these leading bytes, or nullptr.
const DecoderRow* DecoderForHead(std::span<const std::uint8_t> head) noexcept;

// "BMP, PNG, ... or AVIF": the known forms, for a message about a file of none of them.
const std::string& KnownFormatList();

}  // namespace vcl
