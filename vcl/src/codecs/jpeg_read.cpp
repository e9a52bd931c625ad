// Decoding JPEG files with libjpeg into pf24bit rows for the sink.
//
// libjpeg reports errors through error_exit, which we make longjmp back to JumpGuarded; the rules
// are those of the PNG reader: no C++ object with a destructor lives in a frame that the jump
// skips, and callbacks catch C++ exceptions themselves. Grey and colour pictures decode straight
// into the sink's BGR rows; CMYK and YCCK ones through one row of CMYK samples.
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
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "codecs/bitmap_sink.h"
#include "codecs/decoder_support.h"
#include "codecs/decoders.h"
#include "codecs/jpeg_restart.h"
#include "codecs/row_band.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/picture_file.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

// Each scan of a progressive file is a pass over every block of its components, however few
// bytes it holds (runs of empty blocks cost a few bits), so the scans bound a file's work. Real
// files have about ten (libjpeg's own progression writes 10 for colour, 6 for grey; tuned
// encoders a few more); beyond this many a file is refused.
constexpr int kMaxScans = 100;
// A file in several scans keeps every coefficient of the picture (two bytes each) until its last
// scan. Huffman coding spends at least a bit on each block, so the file's size bounds that
// memory; arithmetic coding has no such floor (and a scan may end early, the rest taken as
// zeros), so its coefficients are bounded here instead.
constexpr std::uint64_t kMaxArithmeticCoefficientBytes = std::uint64_t{256} << 20;
// Rows read in one call of libjpeg at most.
constexpr int kScanlineRows = 16;

struct JpegContext {
    static constexpr int kKeptWarnings = 4;

    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    TStream* stream = nullptr;
    std::exception_ptr streamError;
    char message[JMSG_LENGTH_MAX] = {};
    TFailureKind kind = TFailureKind::Damaged;           // of the failure `message` says
    char warnings[kKeptWarnings][JMSG_LENGTH_MAX] = {};  // the first repaired faults
    int warningCount = 0;
    std::array<JOCTET, 16 * 1024> buffer{};

    void SetMessage(const char* text, TFailureKind failure = TFailureKind::Damaged) noexcept {
        if (message[0] != '\0') return;
        std::snprintf(message, sizeof message, "%s", text);
        kind = failure;
    }
};

JpegContext& Context(j_common_ptr cinfo) {
    return *static_cast<JpegContext*>(cinfo->client_data);
}

[[noreturn]] void Jump(JpegContext& ctx) {
    std::longjmp(ctx.jump, 1);
}

void OnErrorExit(j_common_ptr cinfo) {
    JpegContext& ctx = Context(cinfo);
    if (ctx.message[0] == '\0') (*cinfo->err->format_message)(cinfo, ctx.message);
    Jump(ctx);
}

// Warnings that mean part of the picture is missing or garbled (libjpeg would fill it with grey)
// end the decoding. The others are faults libjpeg repairs, such as stray bytes between markers
// (common in camera files): kept, and passed to the sink once libjpeg's frames are gone.
bool MeansMissingData(int code) {
    switch (code) {
        case JWRN_HIT_MARKER:
        case JWRN_JPEG_EOF:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_MUST_RESYNC:
#if defined(D_ARITH_CODING_SUPPORTED)
        case JWRN_ARITH_BAD_CODE:
#endif
            return true;
        default:
            return false;
    }
}

void OnMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // traces
    if (MeansMissingData(cinfo->err->msg_code)) OnErrorExit(cinfo);
    JpegContext& ctx = Context(cinfo);
    if (ctx.warningCount < JpegContext::kKeptWarnings) {
        (*cinfo->err->format_message)(cinfo, ctx.warnings[ctx.warningCount]);
    }
    ++ctx.warningCount;
}

void SetTooManyScansMessage(JpegContext& ctx) {
    std::snprintf(ctx.message, sizeof ctx.message,
                  "the JPEG file has more than %d scans (real files have about ten); it is "
                  "refused, since every scan is a pass over the whole picture",
                  kMaxScans);
}

// The last line of defence: a scan the count ahead (HasTooManyScans) did not see.
void OnProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
        JpegContext& ctx = Context(cinfo);
        SetTooManyScansMessage(ctx);
        Jump(ctx);
    }
}

// Counts the start-of-scan markers in JPEG bytes fed in pieces, from inside a scan's data on:
// entropy-coded data holds no marker (0xFF is followed by 0 or a restart code there), and the
// segments between scans are skipped by their lengths.
class ScanCounter {
  public:
    explicit ScanCounter(int scansSoFar) : scans_(scansSoFar) {}

    // Feeds the next bytes; false once the end-of-image marker is seen.
    bool Feed(const std::uint8_t* data, std::size_t size) {
        const std::uint8_t* const end = data + size;
        while (data < end && state_ != State::End) {
            switch (state_) {
                case State::Data: {
                    const void* ff = std::memchr(data, 0xFF, static_cast<std::size_t>(end - data));
                    if (ff == nullptr) return true;
                    data = static_cast<const std::uint8_t*>(ff) + 1;
                    state_ = State::AfterFf;
                    break;
                }
                case State::AfterFf:
                    Marker(*data++);
                    break;
                case State::LengthHigh:
                    skip_ = std::size_t{*data++} << 8;
                    state_ = State::LengthLow;
                    break;
                case State::LengthLow:
                    skip_ |= *data++;
                    skip_ = skip_ > 2 ? skip_ - 2 : 0;
                    state_ = skip_ > 0 ? State::Skip : State::Data;
                    break;
                case State::Skip: {
                    const std::size_t step = std::min(skip_, static_cast<std::size_t>(end - data));
                    data += step;
                    skip_ -= step;
                    if (skip_ == 0) state_ = State::Data;
                    break;
                }
                case State::End:
                    break;
            }
        }
        return state_ != State::End;
    }
    int Scans() const noexcept { return scans_; }

  private:
    enum class State { Data, AfterFf, LengthHigh, LengthLow, Skip, End };

    void Marker(std::uint8_t code) {
        if (code == 0xFF) return;  // fill bytes before a marker
        const bool standalone = code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD8);
        if (code == 0xD9) {
            state_ = State::End;
        } else if (standalone) {
            state_ = State::Data;  // stuffed 0xFF, restart markers
        } else {
            if (code == 0xDA) ++scans_;
            state_ = State::LengthHigh;
        }
    }

    int scans_;
    State state_ = State::Data;
    std::size_t skip_ = 0;
};

// A file in several scans is read once ahead for its count of scans, and refused above the cap
// before the first scan costs a pass over the picture: a few kilobytes of empty scans would
// otherwise cost seconds. libjpeg has read up to the first scan's header; the stream is put back
// where it was. A stream that cannot seek is left to OnProgress.
bool HasTooManyScans(JpegContext& ctx) {
    TStream& stream = *ctx.stream;
    std::int64_t position = 0;
    try {
        position = stream.Position();
    } catch (const Exception&) {
        return false;
    }
    ScanCounter counter(1);
    bool more = counter.Feed(ctx.source.next_input_byte, ctx.source.bytes_in_buffer);
    std::array<std::uint8_t, 64 * 1024> chunk{};
    try {
        while (more && counter.Scans() <= kMaxScans) {
            const std::size_t got = stream.Read(chunk.data(), chunk.size());
            if (got == 0) break;
            more = counter.Feed(chunk.data(), got);
        }
    } catch (const Exception&) {
        // The decoding meets what failed here and reports it; the count so far stands.
    }
    stream.SetPosition(position);  // a stream that told its position goes back to it
    return counter.Scans() > kMaxScans;
}

// Fills the buffer from the stream; 0 at the end or on a failure (never throws).
std::size_t ReadChunk(JpegContext& ctx) noexcept {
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
    JpegContext& ctx = Context(reinterpret_cast<j_common_ptr>(cinfo));
    const std::size_t got = ReadChunk(ctx);
    if (got == 0) {
        ctx.SetMessage("the file ends before the picture is complete", TFailureKind::Truncated);
        Jump(ctx);
    }
    ctx.source.next_input_byte = ctx.buffer.data();
    ctx.source.bytes_in_buffer = got;
    return TRUE;
}

void OnSkipInput(j_decompress_ptr cinfo, long count) {
    JpegContext& ctx = Context(reinterpret_cast<j_common_ptr>(cinfo));
    while (count > 0) {
        if (ctx.source.bytes_in_buffer == 0) OnFillInput(cinfo);
        const auto step =
            std::min<std::size_t>(static_cast<std::size_t>(count), ctx.source.bytes_in_buffer);
        ctx.source.next_input_byte += step;
        ctx.source.bytes_in_buffer -= step;
        count -= static_cast<long>(step);
    }
}

// Owns the decompressor; jpeg_destroy_decompress is safe on a zeroed or half-made one.
class JpegDecoder {
  public:
    explicit JpegDecoder(TStream& stream) {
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
    ~JpegDecoder() { jpeg_destroy_decompress(&ctx_.info); }
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    JpegContext& Context() { return ctx_; }

    template <class Body>
    void Run(const Body& body) {
        if (JumpGuarded(ctx_.jump, body)) return;
        if (ctx_.streamError) std::rethrow_exception(ctx_.streamError);
        if (ctx_.message[0] == '\0') throw EInvalidGraphic("damaged JPEG data");
        throw EInvalidGraphic(ctx_.message, ctx_.kind);
    }

    // Hands the faults libjpeg repaired to the sink.
    void PassOnWarnings(TPictureSink& sink) {
        const int kept = std::min(ctx_.warningCount, JpegContext::kKeptWarnings);
        for (int i = 0; i < kept; ++i) sink.Warning(std::string("JPEG: ") + ctx_.warnings[i]);
        if (ctx_.warningCount > kept) {
            sink.Warning("JPEG: " + std::to_string(ctx_.warningCount - kept) + " more warnings");
        }
        ctx_.warningCount = 0;
    }

  private:
    JpegContext ctx_;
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
// bytes that declare a huge picture from making us, or libjpeg, allocate it.
void CheckHuffmanDataCanHold(const JpegContext& ctx) {
    const jpeg_decompress_struct& info = ctx.info;
    const std::uint64_t pixelsPerByte = info.progressive_mode ? 8 * 64 : 4 * 64;
    const std::uint64_t pixels = std::uint64_t{info.image_width} * info.image_height;
    const std::uint64_t least = pixels / pixelsPerByte;
    const std::uint64_t buffered = ctx.source.bytes_in_buffer + 64;
    CheckDataCanHold(TPictureFormat::Jpeg, info.image_width, info.image_height,
                     least > buffered ? least - buffered : 0, *ctx.stream);
}

// The coefficient memory libjpeg keeps for a file in several scans: 64 coefficients of two bytes
// per block of each component, blocks padded to whole sampling groups.
std::uint64_t CoefficientBytes(const jpeg_decompress_struct& info) {
    std::uint64_t bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& comp = info.comp_info[c];
        const auto round = [](std::uint64_t n, int group) {
            const auto g = static_cast<std::uint64_t>(std::max(group, 1));
            return (n + g - 1) / g * g;
        };
        bytes += round(comp.width_in_blocks, comp.h_samp_factor) *
                 round(comp.height_in_blocks, comp.v_samp_factor) * sizeof(JBLOCK);
    }
    return bytes;
}

void CheckArithmeticCoefficients(const jpeg_decompress_struct& info) {
    const bool severalScans = info.progressive_mode || info.comps_in_scan < info.num_components;
    if (!info.arith_code || !severalScans) return;
    const std::uint64_t bytes = CoefficientBytes(info);
    if (bytes <= kMaxArithmeticCoefficientBytes) return;
    throw EInvalidGraphic("the JPEG header declares " + std::to_string(info.image_width) + "x" +
                              std::to_string(info.image_height) +
                              " pixels in arithmetic-coded scans, whose coefficients would take " +
                              std::to_string(bytes >> 20) + " MiB; such files are read up to " +
                              std::to_string(kMaxArithmeticCoefficientBytes >> 20) + " MiB",
                          TFailureKind::OverLimit);
}

TPictureFacts FactsOf(jpeg_decompress_struct& info) {
    TPictureFacts facts;
    facts.Format = TPictureFormat::Jpeg;
    facts.Width = static_cast<int>(info.image_width);
    facts.Height = static_cast<int>(info.image_height);
    facts.BitsPerSample = info.data_precision;
    switch (info.jpeg_color_space) {
        case JCS_GRAYSCALE:
            facts.ColorType = TColorType::Grey;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            facts.ColorType = TColorType::Cmyk;
            break;
        default:
            facts.ColorType = TColorType::Rgb;
            break;
    }
    return facts;
}

// Grey and colour rows straight into the sink's rows, several a call where the sink offers them
// in line (a call per row cost libjpeg a twentieth more).
void ReadBgrRows(JpegDecoder& decoder, TPictureSink& sink, int height, std::size_t rowBytes,
                 std::size_t used) {
    JpegContext& ctx = decoder.Context();
    RowBand band(sink, rowBytes, kScanlineRows);
    std::array<JSAMPROW, kScanlineRows> rows{};
    for (int y = 0, count = 0; y < height; y += count) {
        band.StartUpTo(y, std::min(kScanlineRows, height - y));
        count = band.Count();
        for (int i = 0; i < count; ++i) rows[static_cast<std::size_t>(i)] = band.Row(i);
        decoder.Run([&] {
            for (int got = 0; got < count;) {
                const JDIMENSION n = jpeg_read_scanlines(&ctx.info, rows.data() + got,
                                                         static_cast<JDIMENSION>(count - got));
                if (n == 0) {
                    ctx.SetMessage("the JPEG decoder stopped before the last row");
                    Jump(ctx);
                }
                got += static_cast<int>(n);
            }
        });
        if (used < rowBytes) {
            for (int i = 0; i < count; ++i) std::memset(band.Row(i) + used, 0, rowBytes - used);
        }
        band.Deliver();
    }
}

// CMYK and YCCK rows through one row of CMYK samples.
void ReadCmykRows(JpegDecoder& decoder, TPictureSink& sink, int width, int height,
                  std::size_t rowBytes, bool inverted) {
    JpegContext& ctx = decoder.Context();
    const std::size_t used = static_cast<std::size_t>(width) * 3;
    RowSlots slots(sink, rowBytes);
    std::vector<JSAMPLE> cmykRow(static_cast<std::size_t>(width) * 4);
    JSAMPLE* const cmykData = cmykRow.data();
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = slots.Row(y);
        decoder.Run([&] {
            JSAMPROW samples = cmykData;
            if (jpeg_read_scanlines(&ctx.info, &samples, 1) != 1) {
                ctx.SetMessage("the JPEG decoder stopped before the last row");
                Jump(ctx);
            }
        });
        CmykToBgr(cmykData, row, width, inverted);
        std::memset(row + used, 0, rowBytes - used);
        slots.Deliver(y);
    }
}

}  // namespace

void DecodeJpeg(TStream& stream, TPictureSink& sink, const TImageLimits& limits) {
    if (DecodeJpegRestarts(stream, sink, limits)) return;
    JpegDecoder decoder(stream);
    JpegContext& ctx = decoder.Context();
    jpeg_decompress_struct& info = ctx.info;

    decoder.Run([&] {
        jpeg_create_decompress(&info);
        info.src = &ctx.source;
        info.progress = &ctx.progress;
        jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);  // ICC profiles
        jpeg_read_header(&info, TRUE);
    });
    CheckPictureSize(TPictureFormat::Jpeg, info.image_width, info.image_height, 24, limits);
    if (!info.arith_code) CheckHuffmanDataCanHold(ctx);
    CheckArithmeticCoefficients(info);
    if ((info.progressive_mode || info.comps_in_scan < info.num_components) &&
        HasTooManyScans(ctx)) {
        SetTooManyScansMessage(ctx);
        throw EInvalidGraphic(ctx.message, TFailureKind::OverLimit);
    }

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
                                      " components) is not grey, RGB or CMYK",
                                  TFailureKind::Unsupported);
    }
    const bool inverted = info.saw_Adobe_marker != 0;

    TPictureFacts facts = FactsOf(info);
    JOCTET* profile = nullptr;
    unsigned int profileLength = 0;
    decoder.Run([&] { jpeg_read_icc_profile(&info, &profile, &profileLength); });
    if (profile != nullptr) {
        facts.IccProfile.assign(profile, profile + profileLength);
        std::free(profile);
    }

    // The sink learns the picture before libjpeg starts: a file of several scans is read whole
    // into coefficients by jpeg_start_decompress, and a budget must see that coming.
    decoder.Run([&] { jpeg_calc_output_dimensions(&info); });
    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    if (info.output_components != (cmyk ? 4 : 3)) {
        throw EInvalidGraphic("the JPEG decoder gave " + std::to_string(info.output_components) +
                              " components per pixel");
    }

    TPictureLayout layout;
    layout.Format = pf24bit;
    layout.Width = width;
    layout.Height = height;
    std::vector<JpegComponentBlocks> blocks;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        blocks.push_back({component.width_in_blocks, component.height_in_blocks,
                          component.h_samp_factor, component.v_samp_factor});
    }
    layout.DecoderBytes =
        JpegDecoderBytes(blocks, info.progressive_mode || info.comps_in_scan < info.num_components);
    sink.Begin(facts, layout);
    decoder.PassOnWarnings(sink);
    decoder.Run([&] { jpeg_start_decompress(&info); });
    decoder.PassOnWarnings(sink);

    const std::size_t rowBytes = layout.RowBytes();
    const std::size_t used = static_cast<std::size_t>(width) * 3;
    if (cmyk) {
        ReadCmykRows(decoder, sink, width, height, rowBytes, inverted);
    } else {
        ReadBgrRows(decoder, sink, height, rowBytes, used);
    }
    decoder.Run([&] { jpeg_finish_decompress(&info); });
    decoder.PassOnWarnings(sink);
    sink.End();
}

std::uint64_t JpegDecoderBytes(std::span<const JpegComponentBlocks> components, bool severalScans) {
    if (!severalScans) return 0;
    constexpr std::uint64_t kBlockBytes = 64 * 2;  // DCTSIZE2 coefficients of a JCOEF
    const auto roundUp = [](std::uint64_t n, int unit) {
        const auto u = static_cast<std::uint64_t>(std::max(unit, 1));
        return n > UINT64_MAX - u ? UINT64_MAX : (n + u - 1) / u * u;
    };
    std::uint64_t total = 0;
    for (const JpegComponentBlocks& c : components) {
        const std::uint64_t bytes =
            SaturatingProduct({roundUp(c.widthInBlocks, c.horizontalSampling),
                               roundUp(c.heightInBlocks, c.verticalSampling), kBlockBytes});
        total = bytes > UINT64_MAX - total ? UINT64_MAX : total + bytes;
    }
    return total;
}

void ReadJpeg(TStream& stream, TBitmap& bitmap, const TImageLimits& limits) {
    TBitmapSink sink;
    DecodeJpeg(stream, sink, limits);
    bitmap.Assign(sink.Bitmap());
}

}  // namespace vcl
