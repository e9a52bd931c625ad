// Encoding bitmaps as PNG files with libpng.
//
// pf24bit and pfDevice rows are written as RGB, palette formats as palette PNGs with their own
// palette and indices. pf32bit is written as RGB too: its fourth byte is unused in this toolkit
// (canvas drawing leaves it 0), and writing it as alpha would make such pictures transparent.
// The 15-bit, 16-bit and custom formats are converted to 24 bits on a copy first.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "codecs/decoder_support.h"
#include "codecs/png_support.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/picture_file.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

bool WriteAll(PngContext& ctx, png_bytep data, std::size_t length) noexcept {
    try {
        ctx.stream->WriteBuffer(data, length);
        return true;
    } catch (...) {
        ctx.streamError = std::current_exception();
        ctx.SetMessage("the file could not be written");
    }
    return false;
}

void OnWrite(png_structp png, png_bytep data, std::size_t length) {
    auto* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
    if (!WriteAll(*ctx, data, length)) png_error(png, ctx->message);
}

void OnFlush(png_structp) {}

class PngWriteStruct {
  public:
    explicit PngWriteStruct(PngContext& ctx) {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, PngOnError, PngOnWarning);
        if (png) info = png_create_info_struct(png);
        if (!png || !info) {
            png_destroy_write_struct(&png, &info);
            throw EOutOfMemory("not enough memory to start writing a PNG file");
        }
        png_set_write_fn(png, &ctx, OnWrite, OnFlush);
    }
    ~PngWriteStruct() { png_destroy_write_struct(&png, &info); }
    PngWriteStruct(const PngWriteStruct&) = delete;
    PngWriteStruct& operator=(const PngWriteStruct&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

bool IsPaletteFormat(TPixelFormat f) {
    return f == pf1bit || f == pf4bit || f == pf8bit;
}

// The largest palette index any pixel uses, so that the written palette covers every pixel.
int LargestIndex(const TBitmap& bitmap) {
    const int bits = BitsPerPixel(bitmap.PixelFormat());
    const int mask = (1 << bits) - 1;
    int largest = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
            const int shift = 8 - bits - static_cast<int>(bit % 8);
            const int index = (row[bit / 8] >> shift) & mask;
            largest = std::max(largest, index);
        }
        if (largest == mask) break;
    }
    return largest;
}

}  // namespace

void WritePng(const TBitmap& source, TStream& stream) {
    if (source.Empty()) throw EInvalidGraphic("an empty picture cannot be written as PNG");

    // Formats PNG has no form for go through 24 bits, as does a palette format without a palette.
    TBitmap converted;
    const TBitmap* bitmap = &source;
    const TPixelFormat sourceFormat = source.PixelFormat();
    const bool paletteKept = IsPaletteFormat(sourceFormat) && !source.PaletteEntries().empty();
    if (!paletteKept && sourceFormat != pf24bit && sourceFormat != pfDevice &&
        sourceFormat != pf32bit) {
        converted.Assign(source);
        converted.SetPixelFormat(pf24bit);
        bitmap = &converted;
    }
    const TPixelFormat format = bitmap->PixelFormat();

    std::vector<png_color> palette;
    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_RGB;
    if (paletteKept) {
        colorType = PNG_COLOR_TYPE_PALETTE;
        bitDepth = BitsPerPixel(format);
        for (const TPaletteEntry& e : bitmap->PaletteEntries()) {
            palette.push_back(png_color{e.peRed, e.peGreen, e.peBlue});
        }
        // Indices beyond the palette are black, as they are when drawn.
        const auto needed = static_cast<std::size_t>(LargestIndex(*bitmap)) + 1;
        if (palette.size() < needed) palette.resize(needed, png_color{0, 0, 0});
    }

    PngContext ctx;
    ctx.stream = &stream;
    PngWriteStruct s(ctx);
    png_structp png = s.png;
    png_infop info = s.info;
    const int width = bitmap->Width();
    const int height = bitmap->Height();

    if (!JumpGuarded(png_jmpbuf(png), [&] {
            // libpng refuses rows of over a million pixels unless told otherwise; the reader
            // takes them, so every picture it gives can be written back.
            png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
            png_set_IHDR(png, info, static_cast<png_uint_32>(width),
                         static_cast<png_uint_32>(height), bitDepth, colorType, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            if (!palette.empty()) {
                png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
                // Filtering rarely helps index data and costs time.
                png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
            }
            // zlib's level 3 writes a 12-megapixel photograph three times as fast as its
            // default, for files about 2% larger.
            png_set_compression_level(png, 3);
            png_write_info(png, info);
            if (colorType == PNG_COLOR_TYPE_RGB) png_set_bgr(png);
            if (format == pf32bit) png_set_filler(png, 0, PNG_FILLER_AFTER);  // drops the 4th byte
            for (int y = 0; y < height; ++y) png_write_row(png, bitmap->ScanLine(y));
            png_write_end(png, info);
        })) {
        if (ctx.streamError) std::rethrow_exception(ctx.streamError);
        throw EInvalidGraphic("the picture cannot be written as PNG: " + ctx.Reason());
    }
}

}  // namespace vcl
