// Decoding PNG files into bitmaps with libpng.
//
// Pixels are decoded straight into the bitmap's rows: libpng's transforms already give the
// bitmap's byte orders (BGR, BGRA, packed palette indices with the leftmost pixel in the high
// bits), so no second copy of the picture is ever held. The one exception is 2-bit palette data,
// which has no bitmap format of its own and is widened to 4 bits in place, row by row.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/bitmap_sink.h"
#include "codecs/decoders.h"
#include "codecs/png_chunks.h"
#include "codecs/png_fast.h"
#include "codecs/png_support.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/picture_file.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

// Reads exactly `length` bytes; never throws, so that libpng's frames are left by longjmp only.
bool ReadExactly(TPngContext& ctx, png_bytep data, std::size_t length) noexcept {
    try {
        std::size_t done = 0;
        while (done < length) {
            const std::size_t got = ctx.stream->Read(data + done, length - done);
            if (got == 0) break;
            done += got;
        }
        if (done == length) return true;
        ctx.SetMessage("the file ends before the picture is complete");
    } catch (...) {
        ctx.streamError = std::current_exception();
        ctx.SetMessage("the file could not be read");
    }
    return false;
}

void OnRead(png_structp png, png_bytep data, std::size_t length) {
    auto* ctx = static_cast<TPngContext*>(png_get_io_ptr(png));
    if (!ReadExactly(*ctx, data, length)) png_error(png, ctx->message);
}

class TPngReadStruct {
  public:
    explicit TPngReadStruct(TPngContext& ctx) {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, PngOnError, PngOnWarning);
        if (png) info = png_create_info_struct(png);
        if (!png || !info) {
            png_destroy_read_struct(&png, &info, nullptr);
            throw EOutOfMemory("not enough memory to start reading a PNG file");
        }
        png_set_read_fn(png, &ctx, OnRead);
    }
    ~TPngReadStruct() { png_destroy_read_struct(&png, &info, nullptr); }
    TPngReadStruct(const TPngReadStruct&) = delete;
    TPngReadStruct& operator=(const TPngReadStruct&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

struct THeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
};

// The bitmap format a PNG colour type and depth decode into.
TPixelFormat TargetFormat(const THeader& h) {
    switch (h.colorType) {
        case PNG_COLOR_TYPE_PALETTE:
            return h.bitDepth == 1 ? pf1bit : h.bitDepth == 8 ? pf8bit : pf4bit;
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_RGB:
            return pf24bit;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return pf32bit;
        default:
            // libpng refuses other colour types while reading the header.
            throw EInvalidGraphic("PNG colour type " + std::to_string(h.colorType) +
                                  " is not supported");
    }
}

// Asks libpng for the transforms that make its rows the bitmap's rows.
void SetTransforms(png_structp png, const THeader& h) {
    if (h.colorType == PNG_COLOR_TYPE_PALETTE) {
        return;  // packed indices as they are; tRNS is not applied to the colours
    }
    if (h.bitDepth == 16) png_set_scale_16(png);  // rounds: (v * 255 + 32767) / 65535
    if (h.colorType == PNG_COLOR_TYPE_GRAY && h.bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (h.colorType == PNG_COLOR_TYPE_GRAY || h.colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    png_set_bgr(png);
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
// allocate it. A stream that cannot tell its size is not checked.
void CheckDataCanHold(TStream& stream, const THeader& h) {
    std::int64_t left = 0;
    try {
        left = stream.Size() - stream.Position();
    } catch (const Exception&) {
        return;
    }
    const int channels = h.colorType == PNG_COLOR_TYPE_RGB          ? 3
                         : h.colorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : h.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                    : 1;
    const std::uint64_t rawBytes =
        std::uint64_t{h.width} * h.height * static_cast<std::uint64_t>(channels * h.bitDepth) / 8;
    const std::uint64_t most =
        (static_cast<std::uint64_t>(std::max<std::int64_t>(left, 0)) + 64) * 1032;
    if (rawBytes > most) {
        throw EInvalidGraphic("the PNG header declares " + std::to_string(h.width) + "x" +
                              std::to_string(h.height) + " pixels but only " +
                              std::to_string(left) +
                              " bytes of the file follow it, too few for that picture");
    }
}

[[noreturn]] void Fail(const TPngContext& ctx) {
    if (ctx.streamError) std::rethrow_exception(ctx.streamError);
    throw EInvalidGraphic(ctx.Reason());
}

}  // namespace

void ReadPng(TStream& stream, TBitmap& bitmap, const TImageLimits& limits) {
    TPngContext ctx;
    ctx.stream = &stream;
    TPngReadStruct s(ctx);
    png_structp png = s.png;
    png_infop info = s.info;

    // One side may not exceed the whole limit; libpng refuses such a header by itself.
    const auto side =
        static_cast<png_uint_32>(std::min<std::uint64_t>(limits.MaxPixels, PNG_UINT_31_MAX));
    png_set_user_limits(png, std::max<png_uint_32>(side, 1), std::max<png_uint_32>(side, 1));
    // Text chunks are of no use to a picture and may be large compressed data: skip them.
    static const png_byte kSkipped[] = "tEXt\0zTXt\0iTXt";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 3);

    THeader h;
    if (!PngGuarded(png, [&] {
            png_read_info(png, info);
            png_get_IHDR(png, info, &h.width, &h.height, &h.bitDepth, &h.colorType, nullptr,
                         nullptr, nullptr);
        })) {
        Fail(ctx);
    }

    const std::uint64_t pixels = std::uint64_t{h.width} * h.height;
    if (pixels > limits.MaxPixels) {
        throw EInvalidGraphic("the PNG header declares " + std::to_string(h.width) + "x" +
                              std::to_string(h.height) + " pixels, more than the limit of " +
                              std::to_string(limits.MaxPixels));
    }
    CheckDataCanHold(stream, h);
    const TPixelFormat format = TargetFormat(h);
    const int width = static_cast<int>(h.width);
    const int height = static_cast<int>(h.height);
    if (!BytesPerRow(BitsPerPixel(format), width)) {
        throw EInvalidGraphic("the PNG header declares rows of " + std::to_string(h.width) +
                              " pixels, too wide for a bitmap");
    }

    std::vector<TPaletteEntry> palette;
    if (h.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp entries = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &entries, &count) != PNG_INFO_PLTE || count <= 0) {
            throw EInvalidGraphic("the PNG palette image has no palette");
        }
        count = std::min(count, PaletteCapacity(format));
        for (int i = 0; i < count; ++i) {
            palette.push_back(TPaletteEntry{entries[i].red, entries[i].green, entries[i].blue, 0});
        }
    }

    std::size_t decodedRowBytes = 0;
    int passes = 0;
    if (!PngGuarded(png, [&] {
            SetTransforms(png, h);
            passes = png_set_interlace_handling(png);
            png_read_update_info(png, info);
            decodedRowBytes = png_get_rowbytes(png, info);
        })) {
        Fail(ctx);
    }

    TBitmap decoded;
    decoded.SetPixelFormat(format);
    if (!palette.empty()) {
        decoded.SetPaletteEntries(palette);
        decoded.SetColorsUsed(static_cast<std::uint32_t>(palette.size()));
    }
    decoded.SetSize(width, height);
    if (decodedRowBytes > decoded.RowBytes()) {
        throw EInvalidGraphic("the PNG rows do not fit the bitmap's rows (" +
                              std::to_string(decodedRowBytes) + " bytes)");
    }

    // An interlaced picture is combined pass by pass in the rows themselves.
    if (!PngGuarded(png, [&] {
            for (int pass = 0; pass < passes; ++pass) {
                for (int y = 0; y < height; ++y) png_read_row(png, decoded.ScanLine(y), nullptr);
            }
            png_read_end(png, nullptr);
        })) {
        Fail(ctx);
    }
    if (h.colorType == PNG_COLOR_TYPE_PALETTE && h.bitDepth == 2) {
        for (int y = 0; y < height; ++y) WidenTwoBitRow(decoded.ScanLine(y), width);
    }
    bitmap.Assign(decoded);
}

}  // namespace vcl

namespace vcl {

namespace {

// The file's own colour type, depth and alpha (a tRNS chunk counts), from the chunks before the
// picture data of a file libpng has read.
void AddFileFacts(TStream& stream, std::int64_t start, TPictureFacts& facts) {
    const std::int64_t end = stream.Position();
    stream.SetPosition(start);
    PngChunkReader reader(stream);
    std::uint8_t signature[8];
    reader.ReadRaw(signature, sizeof signature);
    for (PngChunkHeader chunk = reader.NextChunk(); chunk.type != PngChunkType("IDAT");
         chunk = reader.NextChunk()) {
        if (chunk.type == PngChunkType("IHDR") && chunk.length == 13) {
            std::uint8_t ihdr[13];
            reader.Read(ihdr, sizeof ihdr);
            facts.BitsPerSample = ihdr[8];
            const int colorType = ihdr[9];
            facts.ColorType = colorType == 0   ? TColorType::Grey
                              : colorType == 3 ? TColorType::Palette
                              : colorType == 4 ? TColorType::GreyAlpha
                              : colorType == 6 ? TColorType::RgbAlpha
                                               : TColorType::Rgb;
            facts.Alpha = colorType == 4 || colorType == 6;
        } else if (chunk.type == PngChunkType("tRNS")) {
            facts.Alpha = true;
        }
        reader.FinishChunk();
    }
    stream.SetPosition(end);
}

}  // namespace

void DecodePngWithLibpng(TStream& stream, TPictureSink& sink, const TImageLimits& limits) {
    const std::int64_t start = stream.Position();
    TBitmap decoded;
    ReadPng(stream, decoded, limits);
    TPictureFacts facts = FactsOfBitmap(TPictureFormat::Png, decoded);
    AddFileFacts(stream, start, facts);
    DeliverBitmap(decoded, facts, sink);
}

// The fast path takes the common pictures and declines the rest, before touching the sink.
void DecodePng(TStream& stream, TPictureSink& sink, const TImageLimits& limits) {
    if (!DecodePngFast(stream, sink, limits)) DecodePngWithLibpng(stream, sink, limits);
}

}  // namespace vcl
