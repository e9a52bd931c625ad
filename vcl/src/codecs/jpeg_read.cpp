// Decoding JPEG files into pf24bit bitmaps with libjpeg.
//
// libjpeg reports errors through error_exit, which we make longjmp back to a guard; the rules are
// those of the PNG reader: no C++ object with a destructor lives in a frame that the jump skips,
// and callbacks catch C++ exceptions themselves. Grey and colour pictures decode straight into the
// bitmap's BGR rows; CMYK and YCCK ones through one row of CMYK samples.
// clang-format off
#include <cstddef>
#include <cstdio>  // jpeglib.h needs size_t and FILE declared before it
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "codecs/bitmap_sink.h"
#include "codecs/decoders.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/picture_file.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

// A damaged progressive file can announce scans without end; real ones have a dozen or so.
constexpr int kMaxScans = 1000;

struct TJpegContext {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    TStream* stream = nullptr;
    std::exception_ptr streamError;
    char message[JMSG_LENGTH_MAX] = {};
    std::array<JOCTET, 16 * 1024> buffer{};

    void SetMessage(const char* text) noexcept {
        if (message[0] == '\0') std::snprintf(message, sizeof message, "%s", text);
    }
};

TJpegContext& Context(j_common_ptr cinfo) {
    return *static_cast<TJpegContext*>(cinfo->client_data);
}

[[noreturn]] void Jump(TJpegContext& ctx) {
    std::longjmp(ctx.jump, 1);
}

void OnErrorExit(j_common_ptr cinfo) {
    TJpegContext& ctx = Context(cinfo);
    if (ctx.message[0] == '\0') (*cinfo->err->format_message)(cinfo, ctx.message);
    Jump(ctx);
}

// Warnings that mean the picture is incomplete or garbled end the decoding; the others (such as
// stray bytes between markers, common in camera files) are ignored.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    const int code = cinfo->err->msg_code;
    if (code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF || code == JWRN_HUFF_BAD_CODE) {
        OnErrorExit(cinfo);
    }
}

void OnProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
        TJpegContext& ctx = Context(cinfo);
        ctx.SetMessage("the JPEG file has too many scans");
        Jump(ctx);
    }
}

// Fills the buffer from the stream; 0 at the end or on a failure (never throws).
std::size_t ReadChunk(TJpegContext& ctx) noexcept {
    try {
        return ctx.stream->Read(ctx.buffer.data(), ctx.buffer.size());
    } catch (...) {
        ctx.streamError = std::current_exception();
        ctx.SetMessage("the file could not be read");
    }
    return 0;
}

void OnInitSource(j_decompress_ptr) {}
void OnTermSource(j_decompress_ptr) {}

// The data ending early is an error here, not a warning: a cut-off file is refused.
boolean OnFillInput(j_decompress_ptr cinfo) {
    TJpegContext& ctx = Context(reinterpret_cast<j_common_ptr>(cinfo));
    const std::size_t got = ReadChunk(ctx);
    if (got == 0) {
        ctx.SetMessage("the file ends before the picture is complete");
        Jump(ctx);
    }
    ctx.source.next_input_byte = ctx.buffer.data();
    ctx.source.bytes_in_buffer = got;
    return TRUE;
}

void OnSkipInput(j_decompress_ptr cinfo, long count) {
    TJpegContext& ctx = Context(reinterpret_cast<j_common_ptr>(cinfo));
    while (count > 0) {
        if (ctx.source.bytes_in_buffer == 0) OnFillInput(cinfo);
        const auto step =
            std::min<std::size_t>(static_cast<std::size_t>(count), ctx.source.bytes_in_buffer);
        ctx.source.next_input_byte += step;
        ctx.source.bytes_in_buffer -= step;
        count -= static_cast<long>(step);
    }
}

// Runs `body` (whose frame holds only trivially destructible objects); false when libjpeg
// reported an error inside it.
template <class Body>
bool Guarded(TJpegContext& ctx, const Body& body) {
    if (setjmp(ctx.jump)) return false;
    body();
    return true;
}

// Owns the decompressor; jpeg_destroy_decompress is safe on a zeroed or half-made one.
class TJpegDecoder {
  public:
    explicit TJpegDecoder(TStream& stream) {
        ctx_.stream = &stream;
        ctx_.info.client_data = &ctx_;  // kept by jpeg_create_decompress, which may fail already
        ctx_.info.err = jpeg_std_error(&ctx_.errors);
        ctx_.errors.error_exit = OnErrorExit;
        ctx_.errors.emit_message = OnMessage;
        ctx_.source.init_source = OnInitSource;
        ctx_.source.fill_input_buffer = OnFillInput;
        ctx_.source.skip_input_data = OnSkipInput;
        ctx_.source.resync_to_restart = jpeg_resync_to_restart;
        ctx_.source.term_source = OnTermSource;
        ctx_.progress.progress_monitor = OnProgress;
    }
    ~TJpegDecoder() { jpeg_destroy_decompress(&ctx_.info); }
    TJpegDecoder(const TJpegDecoder&) = delete;
    TJpegDecoder& operator=(const TJpegDecoder&) = delete;

    TJpegContext& Context() { return ctx_; }

    template <class Body>
    void Run(const Body& body) {
        if (Guarded(ctx_, body)) return;
        if (ctx_.streamError) std::rethrow_exception(ctx_.streamError);
        throw EInvalidGraphic(ctx_.message[0] ? std::string(ctx_.message)
                                              : std::string("damaged JPEG data"));
    }

  private:
    TJpegContext ctx_;
};

// One CMYK row to BGR. Files with an Adobe marker store the inks inverted (0 is full ink), which
// is how Adobe's writers and libjpeg's own CMYK output work.
void CmykToBgr(const JSAMPLE* cmyk, std::uint8_t* bgr, int width, bool inverted) {
    for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned level = inverted ? cmyk[c] : 255u - cmyk[c];
            bgr[2 - c] = static_cast<std::uint8_t>((level * k + 127) / 255);
        }
    }
}

// Huffman coding spends at least two bits on each 8x8 block of a sequential picture (the DC
// and the end-of-block codes) and one on each block of a progressive one (its first DC scan), so
// the data left in the file bounds the picture it can hold. Refusing here keeps a few hundred
// bytes that declare a huge picture from making us, or libjpeg, allocate it. Arithmetic coding
// has no such floor, and a stream that cannot tell its size is not checked.
void CheckDataCanHold(TJpegContext& ctx) {
    const jpeg_decompress_struct& info = ctx.info;
    if (info.arith_code) return;
    std::int64_t left = 0;
    try {
        left = ctx.stream->Size() - ctx.stream->Position();
    } catch (const Exception&) {
        return;
    }
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(std::max<std::int64_t>(left, 0)) + ctx.source.bytes_in_buffer;
    const std::uint64_t pixelsPerByte = info.progressive_mode ? 8 * 64 : 4 * 64;
    const std::uint64_t pixels = std::uint64_t{info.image_width} * info.image_height;
    if (pixels > (bytes + 64) * pixelsPerByte) {
        throw EInvalidGraphic("the JPEG header declares " + std::to_string(info.image_width) + "x" +
                              std::to_string(info.image_height) + " pixels but only " +
                              std::to_string(bytes) +
                              " bytes of the file follow it, too few for that picture");
    }
}

}  // namespace

void ReadJpeg(TStream& stream, TBitmap& bitmap, const TImageLimits& limits) {
    TJpegDecoder decoder(stream);
    TJpegContext& ctx = decoder.Context();
    jpeg_decompress_struct& info = ctx.info;

    decoder.Run([&] {
        jpeg_create_decompress(&info);
        info.src = &ctx.source;
        info.progress = &ctx.progress;
        jpeg_read_header(&info, TRUE);
    });

    const std::uint64_t pixels = std::uint64_t{info.image_width} * info.image_height;
    if (pixels > limits.MaxPixels) {
        throw EInvalidGraphic("the JPEG header declares " + std::to_string(info.image_width) + "x" +
                              std::to_string(info.image_height) +
                              " pixels, more than the limit of " +
                              std::to_string(limits.MaxPixels));
    }
    CheckDataCanHold(ctx);
    bool cmyk = false;
    switch (info.jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB:
            info.out_color_space = JCS_EXT_BGR;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            info.out_color_space = JCS_CMYK;
            cmyk = true;
            break;
        default:
            throw EInvalidGraphic("the JPEG file's colour space (" +
                                  std::to_string(info.num_components) +
                                  " components) is not grey, RGB or CMYK");
    }
    const bool inverted = info.saw_Adobe_marker != 0;

    decoder.Run([&] { jpeg_start_decompress(&info); });
    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    if (info.output_components != (cmyk ? 4 : 3)) {
        throw EInvalidGraphic("the JPEG decoder gave " + std::to_string(info.output_components) +
                              " components per pixel");
    }

    TBitmap decoded;
    decoded.SetPixelFormat(pf24bit);
    decoded.SetSize(width, height);
    std::vector<JSAMPLE> cmykRow(cmyk ? static_cast<std::size_t>(width) * 4 : 0);
    JSAMPLE* const cmykData = cmykRow.data();

    decoder.Run([&] {
        while (info.output_scanline < info.output_height) {
            const int y = static_cast<int>(info.output_scanline);
            JSAMPROW row = cmyk ? cmykData : decoded.ScanLine(y);
            if (jpeg_read_scanlines(&info, &row, 1) != 1) {
                ctx.SetMessage("the JPEG decoder stopped before the last row");
                Jump(ctx);
            }
            if (cmyk) CmykToBgr(cmykData, decoded.ScanLine(y), width, inverted);
        }
        jpeg_finish_decompress(&info);
    });
    bitmap.Assign(decoded);
}

}  // namespace vcl

namespace vcl {

void DecodeJpeg(TStream& stream, TPictureSink& sink, const TImageLimits& limits) {
    TBitmap decoded;
    ReadJpeg(stream, decoded, limits);
    DeliverBitmap(decoded, FactsOfBitmap(TPictureFormat::Jpeg, decoded), sink);
}

}  // namespace vcl
