// Decoding PNG files with libpng, row by row into the sink.
//
// libpng's transforms already give the bitmap's byte orders (BGR, BGRA, packed palette indices
// with the leftmost pixel in the high bits), so rows are decoded straight into the sink's rows
// when it offers them. 2-bit palette data, which has no bitmap format of its own, is widened to
// 4 bits in place. An interlaced picture is combined pass by pass in rows that all stay alive
// until the last pass: the sink's, or one picture of our own when the sink has none.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codecs/apng_frames.h"
#include "codecs/bitmap_sink.h"
#include "codecs/decoder_support.h"
#include "codecs/decoders.h"
#include "codecs/deep_rows.h"
#include "codecs/png_chunks.h"
#include "codecs/png_fast.h"
#include "codecs/png_support.h"
#include "codecs/sample_levels.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

// What libpng may allocate for one ancillary chunk (a colour profile, say) once decompressed.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{8} << 20;
// The scratch libpng's two row buffers may take beyond one decoded row.
constexpr std::uint64_t kRowScratchBytes = std::uint64_t{8} << 20;

// Reads exactly `length` bytes; never throws, so that libpng's frames are left by longjmp only.
bool ReadExactly(PngContext& ctx, png_bytep data, std::size_t length) noexcept {
    try {
        if (ReadUpTo(*ctx.stream, data, length) == length) return true;
        ctx.SetMessage("the file ends before the picture is complete");
        ctx.endedEarly = true;
    } catch (...) {
        ctx.streamError = std::current_exception();
        ctx.SetMessage("the file could not be read");
    }
    return false;
}

void OnRead(png_structp png, png_bytep data, std::size_t length) {
    auto* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
    if (!ReadExactly(*ctx, data, length)) png_error(png, ctx->message);
}

class PngReadStruct {
  public:
    explicit PngReadStruct(PngContext& ctx) {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, PngOnError, PngOnWarning);
        if (png) info = png_create_info_struct(png);
        if (!png || !info) {
            png_destroy_read_struct(&png, &info, nullptr);
            throw EOutOfMemory("not enough memory to start reading a PNG file");
        }
        png_set_read_fn(png, &ctx, OnRead);
    }
    ~PngReadStruct() { png_destroy_read_struct(&png, &info, nullptr); }
    PngReadStruct(const PngReadStruct&) = delete;
    PngReadStruct& operator=(const PngReadStruct&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    bool keyed = false;  // grey or RGB with a tRNS colour, which becomes alpha
};

int Channels(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        default:
            return 1;
    }
}

// The bitmap format a PNG colour type and depth decode into: grey and RGB with a transparent
// colour (tRNS) as with alpha.
TPixelFormat TargetFormat(const Header& h) {
    switch (h.colorType) {
        case PNG_COLOR_TYPE_PALETTE:
            return h.bitDepth == 1 ? pf1bit : h.bitDepth == 8 ? pf8bit : pf4bit;
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_RGB:
            return h.keyed ? pf32bit : pf24bit;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return pf32bit;
        default:
            // libpng refuses other colour types while reading the header.
            throw EInvalidGraphic(
                "PNG colour type " + std::to_string(h.colorType) + " is not supported",
                TFailureKind::Unsupported);
    }
}

TColorType ColorTypeOf(const Header& h) {
    switch (h.colorType) {
        case PNG_COLOR_TYPE_PALETTE:
            return TColorType::Palette;
        case PNG_COLOR_TYPE_GRAY:
            return TColorType::Grey;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return TColorType::GreyAlpha;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return TColorType::RgbAlpha;
        default:
            return TColorType::Rgb;
    }
}

// Asks libpng for the transforms that make its rows the bitmap's rows, or with `deep` the
// 16-bit RGB(A) rows the bitmap's are then made from.
void SetTransforms(png_structp png, const Header& h, bool deep) {
    if (h.colorType == PNG_COLOR_TYPE_PALETTE) {
        return;  // packed indices as they are; tRNS is not applied to the colours
    }
    // The transparent colour is compared with the stored samples, before any is scaled.
    if (h.keyed) png_set_tRNS_to_alpha(png);
    if (deep) {
        if (h.colorType == PNG_COLOR_TYPE_GRAY || h.colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
            png_set_gray_to_rgb(png);
        }
        return;
    }
    if (h.bitDepth == 16) png_set_scale_16(png);  // rounds: (v * 255 + 32767) / 65535
    if (h.colorType == PNG_COLOR_TYPE_GRAY && h.bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (h.colorType == PNG_COLOR_TYPE_GRAY || h.colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    png_set_bgr(png);
}

// The pixel depth libpng sizes both of its row buffers by, for the transforms above: the larger
// of the stored pixel and the widest step of the transforms (grey becomes RGB before 16 bits are
// scaled to 8).
int LibpngRowDepth(const Header& h) {
    switch (h.colorType) {
        case PNG_COLOR_TYPE_GRAY:
            if (h.keyed) return h.bitDepth == 16 ? 64 : 32;
            return h.bitDepth == 16 ? 48 : 24;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return h.bitDepth == 16 ? 64 : 32;
        case PNG_COLOR_TYPE_RGB:
            return (h.keyed ? 4 : 3) * h.bitDepth;
        default:
            return Channels(h.colorType) * h.bitDepth;
    }
}

// libpng holds two rows of the stored width (the row being read and the one before it, which
// filters refer to), however the picture is decoded. Rows whose buffers would be larger than a
// decoded row and a few MiB of scratch are refused before libpng allocates them: a file of a few
// MiB can declare a row of gigapixels.
void CheckRowBuffers(const Header& h, std::size_t decodedRowBytes) {
    const auto depth = static_cast<std::uint64_t>(LibpngRowDepth(h));
    const std::uint64_t alignedWidth = (std::uint64_t{h.width} + 7) & ~std::uint64_t{7};
    const std::uint64_t rowBytes = (alignedWidth * depth + 7) / 8 + 1 + (depth + 7) / 8 + 48;
    const std::uint64_t buffers = 2 * rowBytes;
    if (buffers <= decodedRowBytes + kRowScratchBytes) return;
    const auto mib = [](std::uint64_t bytes) {
        return std::to_string((bytes + (1 << 20) - 1) >> 20);
    };
    throw EInvalidGraphic("the PNG header declares rows of " + std::to_string(h.width) +
                              " pixels, too wide for this reader: decoding them takes " +
                              mib(buffers) + " MiB of row buffers, more than the " +
                              mib(decodedRowBytes) + " MiB of a decoded row and " +
                              mib(kRowScratchBytes) + " MiB of scratch",
                          TFailureKind::OverLimit);
}

// Widens 2-bit indices, packed four to a byte at the start of `row`, to 4-bit ones in place.
// Working from the end never overwrites a byte that is still to be read.
void WidenTwoBitRow(std::uint8_t* row, int width) {
    const int outBytes = (width + 1) / 2;
    for (int j = outBytes - 1; j >= 0; --j) {
        const std::uint8_t in = row[j / 2];
        const int shift = (j % 2 == 0) ? 6 : 2;  // pixels 2j and 2j+1 of the source byte
        const int hi = (in >> shift) & 3;
        const int lo = (in >> (shift - 2)) & 3;
        row[j] = static_cast<std::uint8_t>((hi << 4) | (2 * j + 1 < width ? lo : 0));
    }
}

// Deflate packs at most 1032 bytes into one, so the data left in the file bounds the picture it
// can hold. Refusing here keeps a few hundred bytes that declare a huge picture from making us
// allocate it.
void CheckDataCanHoldPicture(TStream& stream, const Header& h) {
    const std::uint64_t rawBytes = std::uint64_t{h.width} * h.height *
                                   static_cast<std::uint64_t>(Channels(h.colorType) * h.bitDepth) /
                                   8;
    const std::uint64_t leastCompressed = rawBytes / 1032;
    CheckDataCanHold(TPictureFormat::Png, h.width, h.height,
                     leastCompressed > 64 ? leastCompressed - 64 : 0, stream);
}

[[noreturn]] void Fail(const PngContext& ctx) {
    if (ctx.streamError) std::rethrow_exception(ctx.streamError);
    throw EInvalidGraphic(ctx.Reason(),
                          ctx.endedEarly ? TFailureKind::Truncated : TFailureKind::Damaged);
}

template <class Body>
void Guarded(PngContext& ctx, png_structp png, const Body& body) {
    if (!JumpGuarded(png_jmpbuf(png), body)) Fail(ctx);
}

// libpng's warnings are faults it passed over; handed on once its frames are gone.
void PassOnWarnings(PngContext& ctx, TPictureSink& sink) {
    const int kept = std::min(ctx.warningCount, PngContext::kKeptWarnings);
    for (int i = 0; i < kept; ++i) sink.Warning(std::string("PNG: ") + ctx.warnings[i]);
    if (ctx.warningCount > kept) {
        sink.Warning("PNG: " + std::to_string(ctx.warningCount - kept) + " more warnings");
    }
    ctx.warningCount = 0;
}

TPictureFacts FactsOf(png_structp png, png_infop info, const Header& h) {
    TPictureFacts facts;
    facts.Format = TPictureFormat::Png;
    facts.Width = static_cast<int>(h.width);
    facts.Height = static_cast<int>(h.height);
    facts.ColorType = ColorTypeOf(h);
    facts.BitsPerSample = h.bitDepth;
    facts.Alpha =
        (h.colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    if (h.colorType == PNG_COLOR_TYPE_PALETTE &&
        png_get_tRNS(png, info, &alphas, &alphaCount, nullptr) == PNG_INFO_tRNS &&
        alphas != nullptr && alphaCount > 0) {
        facts.TransparentIndex =
            PngTransparentIndex({alphas, static_cast<std::size_t>(alphaCount)});
        facts.PaletteAlpha.assign(alphas, alphas + alphaCount);
    }
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) == PNG_INFO_iCCP &&
        profile != nullptr) {
        facts.IccProfile.assign(profile, profile + length);
    }
    png_unknown_chunkp chunks = nullptr;
    const int count = png_get_unknown_chunks(png, info, &chunks);
    for (int i = 0; i < count; ++i) {
        if (std::memcmp(chunks[i].name, "acTL", 4) == 0) {
            facts.Frames = PngAnimationFrames(std::span(chunks[i].data, chunks[i].size));
        }
    }
    return facts;
}

std::vector<TPaletteEntry> PaletteOf(png_structp png, png_infop info, TPixelFormat format) {
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &entries, &count) != PNG_INFO_PLTE || count <= 0) {
        throw EInvalidGraphic("the PNG palette image has no palette");
    }
    count = std::min(count, PaletteCapacity(format));
    std::vector<TPaletteEntry> palette;
    for (int i = 0; i < count; ++i) {
        palette.push_back(TPaletteEntry{entries[i].red, entries[i].green, entries[i].blue, 0});
    }
    return palette;
}

// A row of 16-bit big-endian RGB(A) as libpng gives it to the deep row and to the bitmap's BGR(A)
// row, rounded as png_set_scale_16 rounds.
void SplitDeepRow(const std::uint8_t* in, int width, int channels, std::uint16_t* deep,
                  std::uint8_t* out) {
    const auto samples = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    for (std::size_t k = 0; k < samples; ++k) {
        deep[k] = static_cast<std::uint16_t>((in[2 * k] << 8) | in[2 * k + 1]);
    }
    for (int x = 0; x < width; ++x, deep += channels, out += channels) {
        out[0] = SampleLevel(deep[2], 65535);
        out[1] = SampleLevel(deep[1], 65535);
        out[2] = SampleLevel(deep[0], 65535);
        if (channels == 4) out[3] = SampleLevel(deep[3], 65535);
    }
}

// The rows of a 16-bit picture for a sink that wants its deep rows: libpng's rows, all of them
// for an interlaced picture, each split into the deep row and the bitmap's row.
void DecodeDeepRows(PngContext& ctx, png_structp png, const TPictureLayout& layout, int passes,
                    TPictureSink& sink) {
    const int width = layout.Width;
    const int height = layout.Height;
    const std::size_t wideBytes =
        2 * static_cast<std::size_t>(layout.DeepChannels) * static_cast<std::size_t>(width);
    std::vector<std::uint8_t> wide(wideBytes * (passes > 1 ? static_cast<std::size_t>(height) : 1));
    RowSlots slots(sink, layout.RowBytes());
    DeepBand deep(sink, layout, 1);
    std::uint8_t* const data = wide.data();
    if (passes > 1) {
        Guarded(ctx, png, [&] {
            for (int pass = 0; pass < passes; ++pass) {
                for (int y = 0; y < height; ++y) {
                    png_read_row(png, data + wideBytes * static_cast<std::size_t>(y), nullptr);
                }
            }
        });
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* const in = passes > 1 ? data + wideBytes * static_cast<std::size_t>(y) : data;
        if (passes == 1) Guarded(ctx, png, [&] { png_read_row(png, in, nullptr); });
        std::uint8_t* const row = slots.Row(y);
        std::memset(row, 0, layout.RowBytes());
        SplitDeepRow(in, width, layout.DeepChannels, deep.Row(0), row);
        deep.Deliver(y, 1);
        slots.Deliver(y);
    }
}

}  // namespace

void DecodePngWithLibpng(TStream& stream, TPictureSink& sink, const TImageLimits& limits) {
    PngContext ctx;
    ctx.stream = &stream;
    PngReadStruct s(ctx);
    png_structp png = s.png;
    png_infop info = s.info;

    // The size checks are ours, after the header, with our messages.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    // Text chunks are of no use to a picture and may be large compressed data: skip them.
    static const png_byte kSkipped[] = "tEXt\0zTXt\0iTXt";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 3);
    // An animated PNG's frame count, which this libpng does not read itself.
    static const png_byte kAnimation[] = "acTL";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kAnimation, 1);

    Header h;
    Guarded(ctx, png, [&] {
        png_read_info(png, info);
        png_get_IHDR(png, info, &h.width, &h.height, &h.bitDepth, &h.colorType, &h.interlace,
                     nullptr, nullptr);
        h.keyed = (h.colorType == PNG_COLOR_TYPE_GRAY || h.colorType == PNG_COLOR_TYPE_RGB) &&
                  png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    });
    const TPixelFormat format = TargetFormat(h);
    CheckPictureSize(TPictureFormat::Png, h.width, h.height, BitsPerPixel(format), limits);
    CheckDataCanHoldPicture(stream, h);

    TPictureLayout layout;
    layout.Format = format;
    layout.Width = static_cast<int>(h.width);
    layout.Height = static_cast<int>(h.height);
    if (h.colorType == PNG_COLOR_TYPE_PALETTE) {
        layout.Palette = PaletteOf(png, info, format);
        layout.ColorsUsed = static_cast<std::uint32_t>(layout.Palette.size());
    }
    const std::size_t rowBytes = layout.RowBytes();
    CheckRowBuffers(h, rowBytes);

    // A sink that wants the stored samples gets them from libpng's 16-bit rows, held here.
    const bool deep =
        h.bitDepth == 16 && h.colorType != PNG_COLOR_TYPE_PALETTE && sink.WantsDeepRows();
    const int deepChannels = format == pf32bit ? 4 : 3;
    const std::size_t deepRowBytes =
        deep ? 2 * static_cast<std::size_t>(deepChannels) * static_cast<std::size_t>(layout.Width)
             : 0;
    std::size_t decodedRowBytes = 0;
    int passes = 0;
    Guarded(ctx, png, [&] {
        SetTransforms(png, h, deep);
        passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        decodedRowBytes = png_get_rowbytes(png, info);
    });
    if (deep && decodedRowBytes != deepRowBytes) {
        throw EInvalidGraphic("the PNG rows do not fit the 16-bit rows (" +
                              std::to_string(decodedRowBytes) + " bytes)");
    }
    if (!deep && decodedRowBytes > rowBytes) {
        throw EInvalidGraphic("the PNG rows do not fit the bitmap's rows (" +
                              std::to_string(decodedRowBytes) + " bytes)");
    }

    layout.DecoderBytes = PngDecoderBytes(rowBytes, h.height, passes > 1);
    if (deep) {
        // libpng's 16-bit rows (every one of an interlaced picture) and the deep row made of one.
        layout.DecoderBytes =
            passes > 1 ? PngDecoderBytes(deepRowBytes, h.height, true) : deepRowBytes;
        OfferDeepRows(sink, layout, 16, deepChannels == 4, 1);
    }
    sink.Begin(FactsOf(png, info, h), layout);
    PassOnWarnings(ctx, sink);
    const int width = layout.Width;
    const int height = layout.Height;
    const bool widen = h.colorType == PNG_COLOR_TYPE_PALETTE && h.bitDepth == 2;
    const auto finish = [&](std::uint8_t* row) {
        if (widen) WidenTwoBitRow(row, width);
    };

    if (deep) {
        DecodeDeepRows(ctx, png, layout, passes, sink);
    } else if (passes == 1) {
        RowSlots slots(sink, rowBytes);
        // libpng keeps the bits after a row's last pixel; rows hold zeros there and after.
        const std::size_t keep = h.bitDepth < 8 ? 0 : decodedRowBytes;
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = slots.Row(y);
            std::memset(row + keep, 0, rowBytes - keep);
            Guarded(ctx, png, [&] { png_read_row(png, row, nullptr); });
            finish(row);
            slots.Deliver(y);
        }
    } else {
        // Every row is needed until the last pass: the sink's own, or a picture of ours.
        std::vector<std::uint8_t*> rows(static_cast<std::size_t>(height));
        std::vector<std::uint8_t> own;
        for (int y = 0; y < height; ++y) {
            std::uint8_t* target = sink.RowTarget(y);
            if (target == nullptr) {
                if (own.empty()) own.resize(rowBytes * static_cast<std::size_t>(height));
                target = own.data() + rowBytes * static_cast<std::size_t>(y);
            }
            std::memset(target, 0, rowBytes);
            rows[static_cast<std::size_t>(y)] = target;
        }
        std::uint8_t** const rowData = rows.data();
        Guarded(ctx, png, [&] {
            for (int pass = 0; pass < passes; ++pass) {
                for (int y = 0; y < height; ++y) png_read_row(png, rowData[y], nullptr);
            }
        });
        for (int y = 0; y < height; ++y) {
            finish(rowData[y]);
            sink.Rows(y, 1, rowData[y], 0);
        }
    }
    Guarded(ctx, png, [&] { png_read_end(png, nullptr); });
    PassOnWarnings(ctx, sink);
    sink.End();
}

void ReadPng(TStream& stream, TBitmap& bitmap, const TImageLimits& limits) {
    TBitmapSink sink;
    DecodePng(stream, sink, limits);
    bitmap.Assign(sink.Bitmap());
}

std::uint64_t PngDecoderBytes(std::uint64_t rowBytes, std::uint64_t height, bool interlaced) {
    return interlaced ? SaturatingProduct({rowBytes, height}) : 0;
}

namespace {

// Takes the facts and layout of the file's default picture, and stops its decoding there.
class HeaderSink final : public TPictureSink {
  public:
    struct Stop {};
    void Begin(const TPictureFacts& facts, const TPictureLayout& layout) override {
        facts_ = facts;
        layout_ = layout;
        throw Stop{};
    }
    void Rows(int, int, const std::uint8_t*, std::ptrdiff_t) override {}

    TPictureFacts facts_;
    TPictureLayout layout_;
};

// The later frames of an animation: the file is held whole, each frame composed once, in order.
class PngRun final : public FrameRun {
  public:
    PngRun(std::vector<std::uint8_t> file, const TPictureFacts& facts, const TPictureLayout& layout)
        : facts_(facts), layout_(layout), canvas_(std::move(file), facts) {}

    bool Reaches(int frame) const noexcept override {
        return frame >= std::max(canvas_.Composed(), 1);
    }

    void Deliver(const TImageLimits& limits, TPictureSink& sink) {
        sink.Begin(facts_, layout_);
        canvas_.ComposeTo(limits.Frame, limits);
        canvas_.Deliver(layout_, sink);
        sink.End();
    }

  private:
    TPictureFacts facts_;
    TPictureLayout layout_;
    ApngCanvas canvas_;
};

void StartLaterFrames(TStream& stream, TPictureSink& sink, const TImageLimits& limits,
                      std::unique_ptr<FrameRun>& run) {
    const std::uint64_t most =
        limits.MaxPixels > (UINT64_MAX >> 5) ? UINT64_MAX >> 1 : limits.MaxPixels * 16 + (1u << 24);
    std::vector<std::uint8_t> file = ReadRest(stream, most);
    HeaderSink header;
    TImageLimits first = limits;
    first.Frame = 0;
    try {
        TBytesStream copy(file);
        DecodePng(copy, header, first);
        throw EInvalidGraphic("the PNG file holds no picture");
    } catch (const HeaderSink::Stop&) {
    }
    if (limits.Frame >= header.facts_.Frames) {
        // Refused as the loader refuses a frame the file lacks.
        sink.Begin(header.facts_, header.layout_);
        throw EInvalidGraphic("the PNG file has no frame " + std::to_string(limits.Frame + 1));
    }
    TPictureLayout layout;
    // Frames with a transparent colour, or palette entries of their alpha, have alpha as well.
    const bool alpha = header.facts_.Alpha;
    layout.Format = alpha ? pf32bit : pf24bit;
    layout.Width = header.facts_.Width;
    layout.Height = header.facts_.Height;
    // The file, the canvas and its copy, 4 bytes a pixel each, and a frame's bitmap.
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(layout.Width) * static_cast<std::uint64_t>(layout.Height);
    layout.DecoderBytes = SaturatingProduct({pixels, 12}) > UINT64_MAX - file.size()
                              ? UINT64_MAX
                              : SaturatingProduct({pixels, 12}) + file.size();
    auto later = std::make_unique<PngRun>(std::move(file), header.facts_, layout);
    PngRun& composing = *later;
    run = std::move(later);
    composing.Deliver(limits, sink);
}

}  // namespace

// The fast path takes the common pictures and declines the rest, before touching the sink.
void DecodePng(TStream& stream, TPictureSink& sink, const TImageLimits& limits) {
    std::unique_ptr<FrameRun> run;
    DecodePngInRun(stream, sink, limits, run);
}

void DecodePngInRun(TStream& stream, TPictureSink& sink, const TImageLimits& limits,
                    std::unique_ptr<FrameRun>& run) {
    if (limits.Frame > 0) {
        if (run) return static_cast<PngRun&>(*run).Deliver(limits, sink);
        return StartLaterFrames(stream, sink, limits, run);
    }
    if (!DecodePngFast(stream, sink, limits)) DecodePngWithLibpng(stream, sink, limits);
}

}  // namespace vcl
