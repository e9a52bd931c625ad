#pragma once
// The decoders, one per file form, each delivering one picture to a sink (see picture_sink.h).
// A decoder reads from the stream's position; it raises EInvalidGraphic with a reason that does
// not name the file (the loader adds the name), and it never lets a library's error handling
// jump across C++ frames.
#include <cstdint>
#include <span>

#include "vcl/image_limits.h"
#include "vcl/picture_sink.h"

namespace vcl {

class TStream;

// The leading bytes the loader reads to tell the forms apart (an ISO media file lists its brands
// there, a camera RAW file based on TIFF its first directory); the sniffs look no further.
inline constexpr std::size_t kDetectionBytes = 4096;

void DecodeBmp(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
void DecodePng(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
void DecodeJpeg(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
void DecodeTiff(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
void DecodeWebP(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
void DecodeGif(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
void DecodePnm(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
// HEIF and AVIF share one container and one library.
void DecodeHeif(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
// JPEG XL, a bare codestream or in its container.
bool IsJxl(std::span<const std::uint8_t> head) noexcept;
void DecodeJxl(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
// JPEG 2000, a JP2 file or a raw codestream.
bool IsJpeg2000(std::span<const std::uint8_t> head) noexcept;
void DecodeJpeg2000(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
// Camera RAW files (DNG and the makers' own), developed by LibRaw.
bool IsCameraRaw(std::span<const std::uint8_t> head) noexcept;
void DecodeCameraRaw(TStream& stream, TPictureSink& sink, const TImageLimits& limits);

}  // namespace vcl
