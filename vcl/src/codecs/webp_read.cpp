// Decoding WebP files with libwebp: lossy, lossless, with or without alpha, and any frame of an
// animation (the first as below; a later one through libwebp's animation decoder).
//
// The RIFF header states the file's length, so a cut file is refused before anything of that
// length is read. The demuxer gives the canvas, the ICC profile, the frame count and the first
// frame; that frame is decoded straight into the sink's rows when they form one block (a bitmap's
// rows do), at its offset on the canvas, so no second copy of the picture is held.
#include <sys/mman.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codecs/decoder_support.h"
#include "codecs/decoders.h"
#include "vcl/exception.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

constexpr std::size_t kRiffHeaderBytes = 12;
// The least data fed to the incremental decoder at a time.
constexpr std::size_t kLeastStep = 1024;
// A file grows in steps of this size when its stream cannot tell how long it is.
constexpr std::size_t kReadStep = std::size_t{1} << 20;

const char kEndsEarly[] = "the file ends before the picture is complete";

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

[[noreturn]] void RefuseCut(std::uint64_t declared, std::uint64_t present) {
    throw EInvalidGraphic("the WebP file declares " + std::to_string(declared) +
                              " bytes but only " + std::to_string(present) + " are present; " +
                              kEndsEarly,
                          TFailureKind::Truncated);
}

// The whole RIFF file, as long as its header says it is. The length is checked against the bytes
// present before it is allocated; bytes after the RIFF file are not read.
std::vector<std::uint8_t> ReadRiffFile(TStream& stream) {
    std::vector<std::uint8_t> bytes(kRiffHeaderBytes);
    const std::size_t got = ReadUpTo(stream, bytes.data(), kRiffHeaderBytes);
    if (got < kRiffHeaderBytes)
        throw EInvalidGraphic("the WebP header is cut short", TFailureKind::Truncated);
    if (std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WEBP", 4) != 0) {
        throw EInvalidGraphic("not a WebP file (no RIFF WEBP header)");
    }
    const std::uint64_t declared = std::uint64_t{Le32(bytes.data() + 4)} + 8;
    if (declared < kRiffHeaderBytes + 8) {
        throw EInvalidGraphic("the WebP header declares a file of " + std::to_string(declared) +
                              " bytes, too short for a picture");
    }
    const auto left = BytesLeft(stream);
    if (left && *left < declared - kRiffHeaderBytes) RefuseCut(declared, *left + kRiffHeaderBytes);
    if (left) bytes.reserve(static_cast<std::size_t>(declared));
    std::size_t at = kRiffHeaderBytes;
    while (at < declared) {
        const std::size_t step =
            static_cast<std::size_t>(std::min<std::uint64_t>(kReadStep, declared - at));
        bytes.resize(at + step);
        const std::size_t read = ReadUpTo(stream, bytes.data() + at, step);
        at += read;
        if (read < step) RefuseCut(declared, at);
    }
    return bytes;
}

std::string StatusReason(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return kEndsEarly;
        case VP8_STATUS_BITSTREAM_ERROR:
            return "the WebP picture's data is damaged";
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            return "the WebP picture uses a feature that libwebp cannot decode";
        case VP8_STATUS_INVALID_PARAM:
            return "libwebp refused to decode the WebP picture (invalid parameters)";
        default:
            return "libwebp could not decode the WebP picture (status " +
                   std::to_string(static_cast<int>(status)) + ")";
    }
}

[[noreturn]] void Fail(VP8StatusCode status) {
    if (status == VP8_STATUS_OUT_OF_MEMORY) {
        throw EOutOfMemory("not enough memory to decode the WebP picture");
    }
    const TFailureKind kind = status == VP8_STATUS_NOT_ENOUGH_DATA       ? TFailureKind::Truncated
                              : status == VP8_STATUS_UNSUPPORTED_FEATURE ? TFailureKind::Unsupported
                                                                         : TFailureKind::Damaged;
    throw EInvalidGraphic(StatusReason(status), kind);
}

// A chunk that claims more bytes than follow it (a cut file whose RIFF length was made to match),
// described for a user; nullopt when every chunk fits.
std::optional<std::string> OverlongChunk(const std::vector<std::uint8_t>& bytes) {
    std::size_t at = kRiffHeaderBytes;
    while (at + 8 <= bytes.size()) {
        const std::uint64_t size = Le32(bytes.data() + at + 4);
        const std::uint64_t room = bytes.size() - at - 8;
        if (size > room) {
            return "the WebP chunk \"" +
                   std::string(reinterpret_cast<const char*>(bytes.data() + at), 4) +
                   "\" declares " + std::to_string(size) + " bytes but only " +
                   std::to_string(room) + " follow it; " + kEndsEarly;
        }
        at += 8 + static_cast<std::size_t>(size + (size & 1));
    }
    return std::nullopt;
}

// Raises the reason for a file that libwebp could not parse.
[[noreturn]] void FailParse(const std::vector<std::uint8_t>& bytes, VP8StatusCode status) {
    if (auto overlong = OverlongChunk(bytes)) {
        throw EInvalidGraphic(*overlong, TFailureKind::Truncated);
    }
    Fail(status);
}

struct DemuxDeleter {
    void operator()(WebPDemuxer* demux) const noexcept { WebPDemuxDelete(demux); }
};
using Demuxer = std::unique_ptr<WebPDemuxer, DemuxDeleter>;

class FrameIterator {
  public:
    FrameIterator() { std::memset(&iter_, 0, sizeof iter_); }
    ~FrameIterator() { WebPDemuxReleaseIterator(&iter_); }
    FrameIterator(const FrameIterator&) = delete;
    FrameIterator& operator=(const FrameIterator&) = delete;
    WebPIterator* operator->() noexcept { return &iter_; }
    WebPIterator* get() noexcept { return &iter_; }

  private:
    WebPIterator iter_;
};

Demuxer OpenDemuxer(const std::vector<std::uint8_t>& bytes) {
    const WebPData data{bytes.data(), bytes.size()};
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    Demuxer demux(WebPDemuxPartial(&data, &state));
    if (state == WEBP_DEMUX_DONE && demux) return demux;
    if (auto overlong = OverlongChunk(bytes)) {
        throw EInvalidGraphic(*overlong, TFailureKind::Truncated);
    }
    throw EInvalidGraphic("the WebP file's chunks are damaged");
}

std::vector<std::uint8_t> IccProfile(WebPDemuxer* demux) {
    WebPChunkIterator chunk;
    std::memset(&chunk, 0, sizeof chunk);
    std::vector<std::uint8_t> profile;
    if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
        profile.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
    }
    WebPDemuxReleaseChunkIterator(&chunk);
    return profile;
}

// The sink's rows as one block of rows `stride` bytes apart (as a bitmap's rows are), or nullptr.
std::uint8_t* SinkBlock(TPictureSink& sink, int height, std::size_t rowBytes, std::size_t& stride) {
    std::uint8_t* first = sink.RowTarget(0);
    if (first == nullptr) return nullptr;
    const auto base = reinterpret_cast<std::uintptr_t>(first);
    stride = rowBytes;
    if (height > 1) {
        const auto second = reinterpret_cast<std::uintptr_t>(sink.RowTarget(1));
        if (second < base + rowBytes) return nullptr;
        stride = second - base;
        if (stride > static_cast<std::size_t>(INT32_MAX)) return nullptr;  // libwebp's is an int
    }
    for (int y = 2; y < height; ++y) {
        if (reinterpret_cast<std::uintptr_t>(sink.RowTarget(y)) !=
            base + static_cast<std::uintptr_t>(y) * stride) {
            return nullptr;
        }
    }
    return first;
}

// A hint: refused, the pages stay small.
void AskForHugePages(std::uint8_t* data, std::size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
    ::madvise(data, bytes, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// Fresh zero pages the size of a frame, of which only those written since the last Release are
// resident: libwebp wants the whole output at once, the sink only a band of it at a time. The
// pages are asked to be huge ones (where the system grants them), which spares a fault for
// every 4 KiB the decoder writes.
class FramePages {
  public:
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;

    explicit FramePages(std::size_t bytes)
        : bytes_(std::max<std::size_t>(bytes, 1)), mapped_(bytes_ + kHugePage) {
        void* at =
            ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED) {
            throw EOutOfMemory("not enough address space to decode the WebP picture (" +
                               std::to_string(bytes_) + " bytes)");
        }
        map_ = static_cast<std::uint8_t*>(at);
        const auto address = reinterpret_cast<std::uintptr_t>(map_);
        data_ = map_ + ((kHugePage - address % kHugePage) % kHugePage);
        AskForHugePages(data_, bytes_);
    }
    ~FramePages() { ::munmap(map_, mapped_); }
    FramePages(const FramePages&) = delete;
    FramePages& operator=(const FramePages&) = delete;

    std::uint8_t* Data() noexcept { return data_; }
    // Gives back the whole huge pages below byte `end` (read again, they are zero).
    void Release(std::size_t end) noexcept {
        const std::size_t upTo = std::min(end, bytes_) / kHugePage * kHugePage;
        if (upTo > released_) {
            ::madvise(data_ + released_, upTo - released_, MADV_DONTNEED);
            released_ = upTo;
        }
    }

  private:
    std::size_t bytes_;
    std::size_t mapped_;
    std::uint8_t* map_ = nullptr;
    std::uint8_t* data_ = nullptr;
    std::size_t released_ = 0;
};

struct IDecoderDeleter {
    void operator()(WebPIDecoder* decoder) const noexcept { WebPIDelete(decoder); }
};

// Rows [from, to) of the frame, finished in `frame`, one by one: copied into the sink's own
// memory where it offers some, so that the sink may work on them while libwebp decodes the next
// ones (handed over where they lie, the rows must be done with before the call returns); else
// passed as they lie.
void DeliverFinished(TPictureSink& sink, const std::uint8_t* frame, std::size_t rowBytes, int from,
                     int to) {
    for (int y = from; y < to; ++y) {
        const std::uint8_t* const row = frame + static_cast<std::size_t>(y) * rowBytes;
        std::uint8_t* const target = sink.RowTarget(y);
        if (target == nullptr) {
            // The sink's memory is all promised (to the rows SinkBlock asked for, say): one
            // row at a time, the sink takes it where it has room.
            sink.Rows(y, 1, row, 0);
            continue;
        }
        std::memcpy(target, row, rowBytes);
        sink.Rows(y, 1, target, 0);
    }
}

// Rows [from, height) of the frame decoded whole by libwebp's whole-picture decoder, into pages
// of their own. libwebp's incremental decoder refuses some data (alpha planes among them) that
// its whole-picture decoder takes, and the whole decoder is what a bitmap is loaded with: an
// analysis then goes on with it, so that a file reads the same whichever way it is read.
void FinishWhole(const WebPIterator& frame, WEBP_CSP_MODE colorspace, TPictureSink& sink,
                 std::size_t rowBytes, int from) {
    const int height = frame.height;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        throw EInvalidGraphic(
            "the system's libwebp does not match the one the toolkit was built with");
    }
    config.output.colorspace = colorspace;
    FramePages pages(rowBytes * static_cast<std::size_t>(height));
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pages.Data();
    config.output.u.RGBA.stride = static_cast<int>(rowBytes);
    config.output.u.RGBA.size = rowBytes * static_cast<std::size_t>(height);
    const VP8StatusCode decoded = WebPDecode(frame.fragment.bytes, frame.fragment.size, &config);
    const bool sized = config.output.width == frame.width && config.output.height == height;
    WebPFreeDecBuffer(&config.output);
    if (decoded != VP8_STATUS_OK) Fail(decoded);
    if (!sized) {
        throw EInvalidGraphic("the first WebP frame's picture differs from its frame's size");
    }
    DeliverFinished(sink, pages.Data(), rowBytes, from, height);
}

// The frame (covering the canvas) decoded incrementally, each band of finished rows passed to the
// sink before more of the data is decoded.
void StreamFrame(const WebPIterator& frame, WebPDecoderConfig& config, TPictureSink& sink,
                 std::size_t rowBytes) {
    const int height = frame.height;
    FramePages pages(rowBytes * static_cast<std::size_t>(height));
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pages.Data();
    config.output.u.RGBA.stride = static_cast<int>(rowBytes);
    config.output.u.RGBA.size = rowBytes * static_cast<std::size_t>(height);
    const std::unique_ptr<WebPIDecoder, IDecoderDeleter> decoder(WebPIDecode(nullptr, 0, &config));
    if (!decoder) throw EOutOfMemory("not enough memory to decode the WebP picture");
    // About 64 steps through the data: a step's rows are a band, whatever the picture's size.
    const std::size_t size = frame.fragment.size;
    const std::size_t step = std::max<std::size_t>(size / 64, kLeastStep);
    int delivered = 0;
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    for (std::size_t fed = 0; status == VP8_STATUS_SUSPENDED && fed < size;) {
        fed = std::min(size, fed + step);
        status = WebPIUpdate(decoder.get(), frame.fragment.bytes, fed);
        if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED) break;
        int done = 0, width = 0, rows = 0, stride = 0;
        // Until its headers are read the decoder has no picture to tell of.
        if (WebPIDecGetRGB(decoder.get(), &done, &width, &rows, &stride) == nullptr || width == 0) {
            continue;
        }
        if (width != frame.width || rows != height) {
            throw EInvalidGraphic("the first WebP frame's picture differs from its frame's size");
        }
        done = std::clamp(done, delivered, height);
        if (done > delivered) {
            DeliverFinished(sink, pages.Data(), rowBytes, delivered, done);
            delivered = done;
            pages.Release(static_cast<std::size_t>(delivered) * rowBytes);
        }
    }
    if (status != VP8_STATUS_OK || delivered != height) {
        FinishWhole(frame, config.output.colorspace, sink, rowBytes, delivered);
    }
}

struct AnimDecoderDeleter {
    void operator()(WebPAnimDecoder* decoder) const noexcept { WebPAnimDecoderDelete(decoder); }
};

// A later frame of an animation, composed by libwebp's animation decoder as a viewer shows it
// (each frame blended or not over what the one before left after its disposal, on a canvas of
// transparent black), delivered whole in the layout's format.
void DecodeAnimationFrame(const std::vector<std::uint8_t>& bytes, int wanted,
                          const TPictureLayout& layout, TPictureSink& sink) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        throw EInvalidGraphic(
            "the system's libwebp does not match the one the toolkit was built with");
    }
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    const WebPData data{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(
        WebPAnimDecoderNew(&data, &options));
    if (!decoder) throw EInvalidGraphic("the WebP animation cannot be read");
    std::uint8_t* canvas = nullptr;
    for (int i = 0; i <= wanted; ++i) {
        int timestamp = 0;
        if (!WebPAnimDecoderHasMoreFrames(decoder.get()) ||
            !WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp)) {
            throw EInvalidGraphic("the WebP animation's frame " + std::to_string(i + 1) +
                                  " cannot be decoded");
        }
    }
    const auto width = static_cast<std::size_t>(layout.Width);
    if (layout.Format == pf32bit) {
        sink.Rows(0, layout.Height, canvas, static_cast<std::ptrdiff_t>(width * 4));
        return;
    }
    std::vector<std::uint8_t> row(layout.RowBytes(), 0);
    for (int y = 0; y < layout.Height; ++y) {
        const std::uint8_t* in = canvas + static_cast<std::size_t>(y) * width * 4;
        for (std::size_t x = 0; x < width; ++x) std::memcpy(&row[3 * x], in + 4 * x, 3);
        sink.Rows(y, 1, row.data(), 0);
    }
}

}  // namespace

void DecodeWebP(TStream& stream, TPictureSink& sink, const TImageLimits& limits) {
    const std::vector<std::uint8_t> bytes = ReadRiffFile(stream);

    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    if (status != VP8_STATUS_OK) FailParse(bytes, status);
    const bool alpha = features.has_alpha != 0;
    const int bytesPerPixel = alpha ? 4 : 3;
    CheckPictureSize(TPictureFormat::WebP, static_cast<std::uint64_t>(features.width),
                     static_cast<std::uint64_t>(features.height), 8 * bytesPerPixel, limits);

    const Demuxer demux = OpenDemuxer(bytes);
    const int width = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    const int height = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    if (width != features.width || height != features.height) {
        throw EInvalidGraphic("the WebP canvas (" + std::to_string(width) + "x" +
                              std::to_string(height) + ") differs from its header's size");
    }
    FrameIterator frame;
    if (!WebPDemuxGetFrame(demux.get(), 1, frame.get())) {
        throw EInvalidGraphic("the WebP file holds no picture");
    }
    if (frame->width <= 0 || frame->height <= 0 || frame->x_offset < 0 || frame->y_offset < 0 ||
        frame->x_offset > width - frame->width || frame->y_offset > height - frame->height) {
        throw EInvalidGraphic("the first WebP frame lies outside its canvas");
    }

    TPictureFacts facts;
    facts.Format = TPictureFormat::WebP;
    facts.Width = width;
    facts.Height = height;
    facts.ColorType = alpha ? TColorType::RgbAlpha : TColorType::Rgb;
    facts.BitsPerSample = 8;
    facts.Alpha = alpha;
    facts.IccProfile = IccProfile(demux.get());
    facts.Frames = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT));
    TPictureLayout layout;
    layout.Format = alpha ? pf32bit : pf24bit;
    layout.Width = width;
    layout.Height = height;
    const std::size_t rowBytes = layout.RowBytes();
    layout.DecoderBytes = WebPDecoderBytes(
        rowBytes, static_cast<std::uint64_t>(height),
        static_cast<std::uint64_t>(frame->width) * static_cast<std::uint64_t>(frame->height),
        features.format != 1, bytes.size());  // 1: lossy; 0 (mixed) may hold lossless frames
    if (limits.Frame > 0) {
        // The animation decoder holds its canvas and the one before, 4 bytes a pixel each, and
        // decodes each frame as the first would be.
        const std::uint64_t canvases = SaturatingProduct(
            {static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), 8});
        layout.DecoderBytes = layout.DecoderBytes > UINT64_MAX - canvases
                                  ? UINT64_MAX
                                  : layout.DecoderBytes + canvases;
        sink.Begin(facts, layout);
        DecodeAnimationFrame(bytes, limits.Frame, layout, sink);
        sink.End();
        return;
    }
    sink.Begin(facts, layout);

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        throw EInvalidGraphic(
            "the system's libwebp does not match the one the toolkit was built with");
    }
    config.output.colorspace = alpha ? MODE_BGRA : MODE_BGR;

    std::size_t stride = rowBytes;
    std::uint8_t* block = SinkBlock(sink, height, rowBytes, stride);
    std::vector<std::uint8_t> own;
    const std::size_t pixelBytes = static_cast<std::size_t>(width * bytesPerPixel);
    const bool covers = frame->width == width && frame->height == height;
    if (block == nullptr && covers) {
        StreamFrame(*frame.get(), config, sink, rowBytes);
        sink.End();
        return;
    }
    if (block == nullptr) {
        own.assign(rowBytes * static_cast<std::size_t>(height), 0);
        block = own.data();
    } else {
        // What the frame does not cover is transparent black, as on an animation's canvas; the
        // row padding is zero.
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = block + static_cast<std::size_t>(y) * stride;
            if (covers) {
                std::memset(row + pixelBytes, 0, rowBytes - pixelBytes);
            } else {
                std::memset(row, 0, rowBytes);
            }
        }
    }
    const std::size_t blockBytes = stride * static_cast<std::size_t>(height - 1) + rowBytes;
    const std::size_t offset = static_cast<std::size_t>(frame->y_offset) * stride +
                               static_cast<std::size_t>(frame->x_offset * bytesPerPixel);

    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = block + offset;
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = blockBytes - offset;
    const VP8StatusCode decoded = WebPDecode(frame->fragment.bytes, frame->fragment.size, &config);
    const bool sized = config.output.width == frame->width && config.output.height == frame->height;
    WebPFreeDecBuffer(&config.output);
    if (decoded != VP8_STATUS_OK) Fail(decoded);
    if (!sized)
        throw EInvalidGraphic("the first WebP frame's picture differs from its frame's size");

    sink.Rows(0, height, block, static_cast<std::ptrdiff_t>(stride));
    sink.End();
}

std::uint64_t WebPDecoderBytes(std::uint64_t rowBytes, std::uint64_t height,
                               std::uint64_t framePixels, bool lossless, std::uint64_t fileBytes) {
    const std::uint64_t canvas = SaturatingProduct({rowBytes, height});
    const std::uint64_t argb = lossless ? SaturatingProduct({framePixels, 4}) : 0;
    const std::uint64_t sum = canvas > UINT64_MAX - argb ? UINT64_MAX : canvas + argb;
    return sum > UINT64_MAX - fileBytes ? UINT64_MAX : sum + fileBytes;
}

}  // namespace vcl
