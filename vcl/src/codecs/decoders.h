#pragma once
// The decoders, one per file form, each delivering one picture to a sink (see picture_sink.h),
// and the one table of them from which a form's name, its detection, the dispatch to its decoder
// and the list of known forms in messages all read. A decoder reads from the stream's position; it
// raises EInvalidGraphic with a reason that does not name the file (the loader adds the name), and
// it never lets a library's error handling jump across C++ frames.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "vcl/image_limits.h"
#include "vcl/picture_sink.h"

namespace vcl {

class TStream;

// The leading bytes the loader reads to tell the forms apart (an ISO media file lists its brands
// there, a camera RAW file based on TIFF its first directory); the sniffs look no further.
inline constexpr std::size_t kDetectionBytes = 4096;

// What a reader of frames composed one over another keeps from one frame to the next of a file
// read in order (TPictureFrames), so that each frame is composed once: the canvas, its copy for
// a frame disposed of "to previous", and its place in the file.
class FrameRun {
  public:
    virtual ~FrameRun() = default;
    // Whether frame `frame` is read on from here: the frame last given, or a later one.
    virtual bool Reaches(int frame) const noexcept = 0;
};

void DecodeBmp(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
void DecodePng(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
// Frame limits.Frame, read on from `run` when there is one (it then reaches the frame, and the
// stream is where the run left it), else from the stream's position, leaving a run for the
// frames after it where there are any.
void DecodePngInRun(TStream& stream, TPictureSink& sink, const TImageLimits& limits,
                    std::unique_ptr<FrameRun>& run);
void DecodeJpeg(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
void DecodeTiff(TStream& stream, TPictureSink& sink, const TImageLimits& limits);

// What a decoder holds of its own at its peak, from the header (TPictureLayout::DecoderBytes).
// An interlaced PNG combines every row pass by pass: the whole picture of `rowBytes` rows, unless
// the sink lends its rows (it then holds them).
std::uint64_t PngDecoderBytes(std::uint64_t rowBytes, std::uint64_t height, bool interlaced);
// A JPEG file of several scans is read whole into coefficients before its first row: 64 of 2
// bytes a block of every component, rounded up to whole sampling units as libjpeg allocates them.
struct JpegComponentBlocks {
    std::uint64_t widthInBlocks = 0;
    std::uint64_t heightInBlocks = 0;
    int horizontalSampling = 1;
    int verticalSampling = 1;
};
std::uint64_t JpegDecoderBytes(std::span<const JpegComponentBlocks> components, bool severalScans);
// A band of strips or tiles of every plane, each `bufferBytes`, and the `bandRows` rows of
// `rowBytes` made from them.
std::uint64_t TiffDecoderBytes(std::uint64_t planes, std::uint64_t bufferBytes,
                               std::uint64_t bandRows, std::uint64_t rowBytes);
void DecodeWebP(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
// libwebp decodes the first frame whole into the canvas (the sink's rows, or `rowBytes` rows of
// the decoder's own); a lossless frame needs 4 bytes a pixel of it besides; and the file is read
// whole.
std::uint64_t WebPDecoderBytes(std::uint64_t rowBytes, std::uint64_t height,
                               std::uint64_t framePixels, bool lossless, std::uint64_t fileBytes);
void DecodeGif(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
// As DecodePngInRun.
void DecodeGifInRun(TStream& stream, TPictureSink& sink, const TImageLimits& limits,
                    std::unique_ptr<FrameRun>& run);
// An interlaced first frame fills the screen in four passes: the whole screen of `rowBytes` rows,
// unless the sink lends its rows.
std::uint64_t GifDecoderBytes(std::uint64_t rowBytes, std::uint64_t height, bool interlaced);
void DecodePnm(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
// HEIF and AVIF share one container and one library.
void DecodeHeif(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
// libheif decodes the whole coded picture: the codec's planes and libheif's copy of them (up to
// three full planes and alpha, of 1 or 2 bytes a sample), then converts the copy into planes of
// RGB(A) of the picture, which the rows are made from; beside them the file, read whole.
// A plain AV1 picture (see heif_boxes.h) goes to dav1d itself, its rows converted one at a time:
// dav1d's planes, padded, and its state; beside them the file and the picture's data.
std::uint64_t Av1DecoderBytes(std::uint64_t width, std::uint64_t height, bool deep,
                              std::uint64_t dataBytes);
// A plain HEVC picture goes to libde265 itself, likewise: its picture and its records of the
// picture's blocks; beside them the file and the picture's data.
std::uint64_t HevcDecoderBytes(std::uint64_t width, std::uint64_t height, bool deep,
                               std::uint64_t dataBytes);
std::uint64_t HeifDecoderBytes(std::uint64_t codedWidth, std::uint64_t codedHeight,
                               std::uint64_t width, std::uint64_t height, bool alpha, bool deep,
                               std::uint64_t fileBytes);
// JPEG XL, a bare codestream or in its container.
bool IsJxl(std::span<const std::uint8_t> head) noexcept;
void DecodeJxl(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
// JPEG 2000, a JP2 file or a raw codestream.
bool IsJpeg2000(std::span<const std::uint8_t> head) noexcept;
void DecodeJpeg2000(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
// Camera RAW files (DNG and the makers' own), developed by LibRaw.
bool IsCameraRaw(std::span<const std::uint8_t> head) noexcept;
void DecodeCameraRaw(TStream& stream, TPictureSink& sink, const TImageLimits& limits);

// One file form. Optional fields come after `decode` with a default (nullptr), so that the rows
// of forms without them stay as they are.
struct DecoderRow {
    TPictureFormat format;
    const char* name;  // as PictureFormatName gives it, and as messages list it
    // Whether the file's leading bytes announce this form. Signatures do not overlap, except
    // where a sniff says how it leaves a form to another (HEIF and AVIF).
    bool (*sniff)(std::span<const std::uint8_t> head) noexcept;
    void (*decode)(TStream& stream, TPictureSink& sink, const TImageLimits& limits);
    // Whether `decode` gives the frame limits.Frame names; a form without it is asked for the
    // first frame only.
    bool choosesFrames = false;
    // A form whose frames are composed one over another reads them in order in one pass.
    void (*decodeInRun)(TStream& stream, TPictureSink& sink, const TImageLimits& limits,
                        std::unique_ptr<FrameRun>& run) = nullptr;
};

// Every form the readers know, in the order messages list them.
std::span<const DecoderRow> Decoders() noexcept;

// The row whose sniff knows these leading bytes, or nullptr.
const DecoderRow* DecoderForHead(std::span<const std::uint8_t> head) noexcept;

// "BMP, PNG, ... or AVIF": the known forms, for a message about a file of none of them.
const std::string& KnownFormatList();

}  // namespace vcl
