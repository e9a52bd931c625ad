#pragma once
// Picture files, recognised by their content rather than their name: the forms of the decoder
// table (vcl/src/codecs/decoder_table.cpp; PictureFormatName names them). Decoding a stream
// raises EInvalidGraphic with the codec's reason, and the stream's own errors; loading a file
// raises EInvalidGraphic naming the file ("FILE: reason") for every failure. Every reader checks
// the header's size against the limits before it allocates any pixels, and fills the caller's
// bitmap only once the whole picture has been decoded. What the readers accept is
// vcl/src/codecs/README.md's table.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vcl/image_limits.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_sink.h"

namespace vcl {

class TBitmap;
class TStream;

// What reading a picture gives besides its pixels.
struct TPictureReport {
    TPictureFacts Facts;
    std::vector<std::string> Warnings;  // faults the decoder repaired, in the order met
};

// The format that the leading bytes of a file announce, or nullopt.
std::optional<TPictureFormat> DetectPictureFormat(std::span<const std::uint8_t> head) noexcept;

// The format a file name's extension asks for (.bmp, .png, .jpg/.jpeg, any case), or nullopt.
std::optional<TPictureFormat> PictureFormatForFileName(const std::string& path) noexcept;

// PNG: palette images of 1/2/4/8 bits become palette bitmaps (2-bit as pf4bit) with their
// palette (a tRNS chunk's alpha of each entry in the facts' PaletteAlpha); grey and RGB become
// pf24bit, grey+alpha and RGBA pf32bit (alpha in the fourth byte), and so do grey and RGB with a
// tRNS colour (alpha 0 where the stored samples are that colour, else 255); 16-bit channels are
// rounded to 8 ((v * 255 + 32767) / 65535).
void ReadPng(TStream& stream, TBitmap& bitmap, const TImageLimits& limits = {});
// pf24bit and pfDevice as RGB; pf32bit as RGB too (its fourth byte is unused); palette formats as
// palette PNGs with their palette and indices; other formats through a 24-bit copy.
void WritePng(const TBitmap& bitmap, TStream& stream);
// JPEG: grey, RGB and CMYK (Adobe's inverted form included) become pf24bit. A file whose data
// ends early is refused.
void ReadJpeg(TStream& stream, TBitmap& bitmap, const TImageLimits& limits = {});

// Detects the format from the stream's first bytes (from its position on) and decodes with the
// matching decoder into `sink`. Facts.FileBytes is the stream's size from that position.
void DecodePicture(TStream& stream, TPictureSink& sink, const TImageLimits& limits = {});

// The frames of one picture, decoded one after another as DecodePicture decodes them: asked in
// order (or the same frame again), a form whose frames are composed one over another (GIF,
// animated PNG) draws each frame once over the canvas it keeps from the one before, so that every
// frame of a file costs one pass over it; other forms, and a frame before the last one given,
// start from the file's beginning. The memory kept between frames is what decoding the last one
// held (its layout's DecoderBytes).
class TPictureFrames {
  public:
    // From the stream's position on; failures as DecodePicture's. The stream is read by no one
    // else while this reader lives.
    explicit TPictureFrames(TStream& stream);
    // The file at `path`, opened at the first frame; failures as DecodePictureFile's.
    explicit TPictureFrames(const std::string& path);
    ~TPictureFrames();
    TPictureFrames(const TPictureFrames&) = delete;
    TPictureFrames& operator=(const TPictureFrames&) = delete;

    // Frame limits.Frame into `sink`.
    void Decode(TPictureSink& sink, const TImageLimits& limits);

    struct State;

  private:
    std::unique_ptr<State> state_;
};

// DecodePicture into a bitmap, which changes only once the whole picture is decoded.
TPictureReport ReadPicture(TStream& stream, TBitmap& bitmap, const TImageLimits& limits = {});

// Every failure is an EInvalidGraphic naming the file, whichever layer found it (the file cannot
// be opened or read, the picture is malformed or too large, memory ran out); its Kind() and
// SystemError() stay those of the layer that found it.
TPictureReport LoadPictureFromFile(const std::string& path, TBitmap& bitmap,
                                   const TImageLimits& limits = {});

// DecodePicture from a file, whose failures are all EInvalidGraphic naming it, as for
// LoadPictureFromFile.
void DecodePictureFile(const std::string& path, TPictureSink& sink,
                       const TImageLimits& limits = {});

// Standard input and other pipes, whose size is known only at their end: everything `fd` holds
// from its position on, read into memory for DecodePicture or ReadPicture. More than `maxBytes`
// is refused with EInvalidGraphic before more is held; failures name the input as `name` ("-"
// for standard input). The descriptor stays open.
TMemoryStream ReadWholeInput(int fd, const std::string& name, std::uint64_t maxBytes);
// Writes BMP or PNG (JPEG is refused); the file is replaced whole (written to a temporary name,
// then renamed), so a failure leaves any old file as it was.
void SavePictureToFile(const TBitmap& bitmap, const std::string& path, TPictureFormat format);

}  // namespace vcl
