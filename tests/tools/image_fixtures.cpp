/*
 * Writes small pictures whose pixels are known in advance, so that a test can state the colours
 * and counts it expects. BMPs are filled in a toolkit bitmap and saved by the toolkit's writer,
 * while PNG and JPEG rows are built here and handed straight to libpng and libjpeg. The broken
 * files are made from bytes: a good PNG read back and shortened, and a BMP header put together
 * field by field. Writers that go through stdio keep their file in an owning pointer, which closes
 * it on return and on a throw.
 */
#include "image_fixtures.h"

#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "tool_runner.h"
#include "vcl/bitmap.h"
#include "vcl/bmp.h"
#include "vcl/canvas.h"
#include "vcl/file_stream.h"

namespace hgm_test {
namespace {

// Half of 6 columns by 4 rows is 12 pixels, the count the info tests expect for each colour. Six
// is also no multiple of four, so a row of 2-bit indices ends in a partly filled byte.
constexpr int kWidth = 6;
constexpr int kHeight = 4;

// unique_ptr calls its deleter only for a non-null pointer, so fclose never gets the null of a
// failed open.
struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenForWriting(const std::filesystem::path& path) {
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file) throw std::runtime_error("cannot create " + path.string());
    return file;
}

}  // namespace

void WriteRgbBmp(const std::filesystem::path& path, int width, int height,
                 const std::function<std::uint32_t(int x, int y)>& rgbAt) {
    vcl::TBitmap bitmap;
    bitmap.SetPixelFormat(vcl::pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = rgbAt(x, y);
            // 24-bit BMP pixels are stored blue, green, red, so the lowest byte goes first:
            // 0xFF0000 (red) becomes 00 00 FF.
            row[3 * x] = static_cast<std::uint8_t>(rgb);
            row[3 * x + 1] = static_cast<std::uint8_t>(rgb >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(rgb >> 16);
        }
    }
    vcl::TFileStream stream(path.string(), vcl::TFileMode::Create);
    vcl::WriteBmp(bitmap, stream);
}

void WriteBmpFixture(const std::filesystem::path& path, vcl::TPixelFormat format, int paletteSize) {
    vcl::TBitmap bitmap;
    bitmap.SetPixelFormat(format);
    // Formats without a palette skip this block, so `paletteSize` has no effect on them and
    // callers may pass 0.
    if (vcl::PaletteCapacity(format) > 0) {
        std::vector<vcl::TPaletteEntry> palette(static_cast<std::size_t>(paletteSize));
        for (std::size_t i = 0; i < palette.size(); ++i) {
            // Entry 0 is black and every later one white: with 256 entries, 255 share the same
            // white.
            palette[i] = vcl::ToPaletteEntry(i == 0 ? vcl::clBlack : vcl::clWhite);
        }
        bitmap.SetPaletteEntries(palette);
    }
    bitmap.SetSize(kWidth, kHeight);
    bitmap.Canvas().Brush().Color = vcl::clBlack;
    // The right and bottom edges are exclusive: this covers columns 0 to 2 and the next fill
    // columns 3 to 5, with no overlap.
    bitmap.Canvas().FillRect(vcl::Rect(0, 0, kWidth / 2, kHeight));
    bitmap.Canvas().Brush().Color = vcl::clWhite;
    bitmap.Canvas().FillRect(vcl::Rect(kWidth / 2, 0, kWidth, kHeight));
    vcl::TFileStream stream(path.string(), vcl::TFileMode::Create);
    vcl::WriteBmp(bitmap, stream);
}

void WritePngFixture(const std::filesystem::path& path, PngKind kind) {
    FilePtr file = OpenForWriting(path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so this must come before the first call that
    // writes. `png` and `info` are set before it and left alone until they are destroyed, which
    // keeps their values usable after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed writing " + path.string());
    }
    png_init_io(png, file.get());
    // These defaults describe Rgb8; each case below sets only what differs from them.
    int colorType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    int channels = 3;
    switch (kind) {
        case PngKind::Palette8:
            colorType = PNG_COLOR_TYPE_PALETTE, channels = 1;
            break;
        case PngKind::Palette2:
            colorType = PNG_COLOR_TYPE_PALETTE, depth = 2, channels = 1;
            break;
        case PngKind::Grey8:
            colorType = PNG_COLOR_TYPE_GRAY, channels = 1;
            break;
        case PngKind::Grey16:
            colorType = PNG_COLOR_TYPE_GRAY, depth = 16, channels = 1;
            break;
        case PngKind::Rgba8:
            colorType = PNG_COLOR_TYPE_RGB_ALPHA, channels = 4;
            break;
        case PngKind::Rgb16:
            depth = 16;
            break;
        case PngKind::Rgb8:
        case PngKind::Interlaced:
            break;
    }
    png_set_IHDR(png, info, kWidth, kHeight, depth, colorType,
                 kind == PngKind::Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Entries 0 and 1 colour the left and right halves. No pixel uses entry 2, which gives the
    // tests an entry with a count of zero.
    png_color palette[3] = {{10, 20, 30}, {200, 100, 50}, {0, 0, 0}};
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 3);
    png_write_info(png, info);
    if (depth == 16) png_set_swap(png);  // rows below are little-endian samples
    const int bytesPerSample = depth == 16 ? 2 : 1;
    std::vector<std::vector<png_byte>> rows(kHeight);
    for (auto& row : rows) {
        row.assign(static_cast<std::size_t>(kWidth * channels * bytesPerSample), 0);
        for (int x = 0; x < kWidth; ++x) {
            const bool right = x >= kWidth / 2;
            for (int c = 0; c < channels; ++c) {
                // Left samples are 30, 50, 70 (#1E3246) and right ones 200, 160, 120; a grey kind
                // takes only the first of each. Alpha and palette indices replace the value below.
                int value = right ? 200 - 40 * c : 30 + 20 * c;
                if (colorType == PNG_COLOR_TYPE_RGB_ALPHA && c == 3) value = 255;
                if (colorType == PNG_COLOR_TYPE_PALETTE) value = right ? 1 : 0;
                const std::size_t at =
                    static_cast<std::size_t>((x * channels + c) * bytesPerSample);
                if (depth == 16) {
                    // Multiplying by 257 repeats the byte: 200 becomes 51400, or 0xC8C8, so
                    // keeping the high byte alone gives back 200.
                    const int wide = value * 257;
                    row[at] = static_cast<png_byte>(wide & 0xFF);
                    row[at + 1] = static_cast<png_byte>(wide >> 8);
                } else {
                    row[at] = static_cast<png_byte>(value);
                }
            }
        }
        if (depth == 2) {  // pack four 2-bit indices per byte, leftmost in the high bits
            // Six indices need (6 + 3) / 4 = 2 bytes. The row 0 0 0 1 1 1 packs to 0x01 0x50, the
            // last four bits being padding.
            std::vector<png_byte> packed(static_cast<std::size_t>((kWidth + 3) / 4), 0);
            for (int x = 0; x < kWidth; ++x) {
                packed[static_cast<std::size_t>(x / 4)] |=
                    static_cast<png_byte>(row[static_cast<std::size_t>(x)] << (6 - 2 * (x % 4)));
            }
            row = packed;
        }
    }
    // Pointers are taken only once each row has its final bytes, since packing assigns to the row.
    // png_write_image needs the whole picture at once because it makes the Adam7 passes itself.
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

void WriteJpegFixture(const std::filesystem::path& path, bool grey) {
    FilePtr file = OpenForWriting(path);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file.get());
    cinfo.image_width = 16;
    cinfo.image_height = 16;
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so they are set after it and before the
    // quality.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(16 * cinfo.input_components));
    // The colour is 60, 100, 140, or grey 128. Blocks of one flat colour have no detail for the
    // lossy coding to change, so a single colour comes back.
    for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<JSAMPLE>(grey ? 128 : 60 + 40 * (i % 3));
    // jpeg_write_scanlines advances next_scanline, which ends the loop after the same row has gone
    // out 16 times.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
}

void WriteBlankOneBitPng(const std::filesystem::path& path, int width, int height) {
    FilePtr file = OpenForWriting(path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed writing " + path.string());
    }
    png_init_io(png, file.get());
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 1,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
    png_set_PLTE(png, info, palette, 2);
    png_write_info(png, info);
    // Eight pixels share a byte, rounded up: a width of 10 takes 2 bytes. Zero bits select entry
    // 0, black, and this one row serves for every line, so memory does not grow with the height.
    std::vector<png_byte> row(static_cast<std::size_t>((width + 7) / 8), 0);
    for (int y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

void WriteTruncatedPng(const std::filesystem::path& path) {
    WritePngFixture(path, PngKind::Rgb8);
    const std::string whole = ReadFile(path);
    // Of the 30 bytes dropped, IEND takes 12 and the IDAT checksum 4, which leaves 14 from the
    // compressed pixels.
    WriteFile(path, whole.substr(0, whole.size() - 30));  // into the IDAT chunk, IEND gone
}

void WriteLyingBmp(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height) {
    // 54 bytes of headers and 16 of pixels. Fields not set below stay zero, among them the
    // compression, where zero means uncompressed.
    std::uint8_t bytes[70] = {};
    // Copied with memcpy because fields such as the one at offset 2 are not aligned for a 32-bit
    // store.
    auto put32 = [&](int at, std::uint32_t v) { std::memcpy(bytes + at, &v, 4); };
    auto put16 = [&](int at, std::uint16_t v) { std::memcpy(bytes + at, &v, 2); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, sizeof bytes);  // file size
    put32(10, 54);           // pixel data offset
    put32(14, 40);           // BITMAPINFOHEADER
    put32(18, width);
    put32(22, height);
    put16(26, 1);   // planes
    put16(28, 24);  // bits per pixel
    WriteFile(path, std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

std::vector<std::uint8_t> NamedIccProfile(const char* description) {
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", description);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    // cmsWriteTag keeps its own copy of the text, so this one can go before the profile is saved.
    cmsMLUfree(text);
    cmsUInt32Number size = 0;
    // With a null buffer the call only reports the size needed; the second call fills a buffer of
    // that size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

}  // namespace hgm_test
