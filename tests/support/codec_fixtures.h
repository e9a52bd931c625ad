#pragma once
// PNG and JPEG fixtures made with libpng's and libjpeg's own writers, so that the toolkit's
// readers are checked against files it did not write itself.
#include <png.h>

// clang-format off
#include <cstddef>
#include <cstdio>  // jpeglib.h needs size_t and FILE declared before it
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <vector>

namespace codectest {

using Bytes = std::vector<std::uint8_t>;

struct PngFixture {
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;
    // width * height * channels samples, row by row (palette images: indices).
    std::vector<std::uint16_t> samples;
    bool setRowTails =
        false;         // sets the unused bits after each row's last sample, as some writers do
    Bytes iccProfile;  // written as an iCCP chunk when not empty
    std::vector<png_byte> trns;  // palette transparency, written as a tRNS chunk when not empty
    // A grey or RGB picture's transparent colour (grey in .gray), written as a tRNS chunk.
    std::optional<png_color_16> trnsColor;
    // PNG_FILTER_* bits for png_set_filter; -1 leaves the choice to libpng.
    int filters = -1;
};

// Sets the format only; samples and palette are left for the caller to fill.
inline PngFixture MakePngFixture(int width, int height, int colorType, int bitDepth,
                                 bool interlaced = false) {
    PngFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.colorType = colorType;
    fixture.bitDepth = bitDepth;
    fixture.interlaced = interlaced;
    return fixture;
}

inline int PngChannels(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        default:
            return 4;
    }
}

// Packs the samples into PNG rows: big-endian 16-bit, or sub-byte samples leftmost-high.
inline std::vector<Bytes> PackPngRows(const PngFixture& fixture) {
    const int perRow = fixture.width * PngChannels(fixture.colorType);
    std::vector<Bytes> rows(static_cast<std::size_t>(fixture.height));
    for (int y = 0; y < fixture.height; ++y) {
        Bytes& row = rows[static_cast<std::size_t>(y)];
        // Rounds up to whole bytes: three 4-bit samples take 12 bits, and (12 + 7) / 8 gives 2
        // bytes. The zero fill matters because sub-byte samples are ORed in.
        row.assign(static_cast<std::size_t>((perRow * fixture.bitDepth + 7) / 8), 0);
        for (int i = 0; i < perRow; ++i) {
            const unsigned v = fixture.samples[static_cast<std::size_t>(y * perRow + i)];
            if (fixture.bitDepth == 16) {
                row[static_cast<std::size_t>(2 * i)] = static_cast<std::uint8_t>(v >> 8);
                row[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::uint8_t>(v);
            } else {
                const int bit = i * fixture.bitDepth;
                // For 2-bit samples, i = 5 starts at bit 10, which is byte 1 with a shift of 8 - 2
                // - 2 = 4. A sample must fit its bit depth, or its high bits spill into the
                // neighbour on the left.
                row[static_cast<std::size_t>(bit / 8)] |=
                    static_cast<std::uint8_t>(v << (8 - fixture.bitDepth - bit % 8));
            }
        }
        // Counts the bits used in the last byte, zero meaning that it is full. With five 1-bit
        // samples the mask is 0xFF >> 5 = 0x07, the three unused low bits.
        const int tail = perRow * fixture.bitDepth % 8;
        if (fixture.setRowTails && tail != 0) row.back() |= static_cast<std::uint8_t>(0xFF >> tail);
    }
    return rows;
}

namespace detail {
inline void PngAppend(png_structp png, png_bytep data, std::size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Given a null flush function, libpng would fall back to its own, which treats the io pointer as a
// FILE.
inline void PngNoFlush(png_structp) {}

// Only trivially destructible objects live in this frame, as libpng's longjmp requires.
inline bool PngWriteGuarded(png_structp png, png_infop info, const PngFixture& fixture,
                            png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(fixture.width),
                 static_cast<png_uint_32>(fixture.height), fixture.bitDepth, fixture.colorType,
                 fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!fixture.palette.empty()) {
        png_set_PLTE(png, info, fixture.palette.data(), static_cast<int>(fixture.palette.size()));
    }
    if (!fixture.trns.empty()) {
        png_set_tRNS(png, info, fixture.trns.data(), static_cast<int>(fixture.trns.size()),
                     nullptr);
    }
    if (fixture.trnsColor) {
        png_color_16 color = *fixture.trnsColor;
        png_set_tRNS(png, info, nullptr, 0, &color);
    }
    if (!fixture.iccProfile.empty()) {
        png_set_iCCP(png, info, "fixture", PNG_COMPRESSION_TYPE_BASE, fixture.iccProfile.data(),
                     static_cast<png_uint_32>(fixture.iccProfile.size()));
    }
    if (fixture.filters >= 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, fixture.filters);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}
}  // namespace detail

inline Bytes EncodePng(const PngFixture& fixture) {
    std::vector<Bytes> rows = PackPngRows(fixture);
    std::vector<png_bytep> pointers;
    // These pointers borrow from rows, which must stay unchanged until the write is over.
    for (Bytes& row : rows) pointers.push_back(row.data());
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, detail::PngAppend, detail::PngNoFlush);
    const bool ok = detail::PngWriteGuarded(png, info, fixture, pointers.data());
    png_destroy_write_struct(&png, &info);
    if (!ok) throw std::runtime_error("libpng could not write the fixture");
    return out;
}

struct JpegFixture {
    int width = 1;
    int height = 1;
    int components = 3;                  // 1, 3 or 4
    J_COLOR_SPACE input = JCS_RGB;       // JCS_GRAYSCALE, JCS_RGB or JCS_CMYK
    J_COLOR_SPACE stored = JCS_UNKNOWN;  // JCS_UNKNOWN: libjpeg's default for the input
    bool adobeMarker = true;             // for CMYK and YCCK
    bool progressive = false;
    bool optimizeCoding = false;  // Huffman tables made for the picture: the densest coding
    int quality = 95;
    bool arithmetic = false;            // arithmetic coding instead of Huffman's
    std::vector<jpeg_scan_info> scans;  // a scan script of one's own (progressive ones)
    Bytes iccProfile;                   // written in APP2 markers when not empty
    Bytes samples;                      // width * height * components, row by row
    int restartInterval = 0;            // MCUs between restart markers (0: none)
    int restartRows = 0;                // or MCU rows between them
    // Luma's sampling factors as h * 10 + v (11: 4:4:4, 21: 4:2:2); 0 keeps libjpeg's 4:2:0.
    int lumaSampling = 0;
};

namespace detail {
// pub has to stay the first member: libjpeg hands back a pointer to it, which JpegErrorExit casts
// to the whole struct.
struct JpegFailure {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};
// libjpeg requires that this handler not return; its default one ends the process.
inline void JpegErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegFailure*>(cinfo->err)->jump, 1);
}

inline bool JpegWriteGuarded(jpeg_compress_struct& c, JpegFailure& failure,
                             const JpegFixture& fixture, unsigned char** buffer,
                             unsigned long* size) {
    if (setjmp(failure.jump)) return false;
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, buffer, size);
    c.image_width = static_cast<JDIMENSION>(fixture.width);
    c.image_height = static_cast<JDIMENSION>(fixture.height);
    c.input_components = fixture.components;
    c.in_color_space = fixture.input;
    jpeg_set_defaults(&c);
    if (fixture.stored != JCS_UNKNOWN) jpeg_set_colorspace(&c, fixture.stored);
    c.write_Adobe_marker = fixture.adobeMarker ? TRUE : FALSE;
    jpeg_set_quality(&c, fixture.quality, TRUE);
    if (fixture.progressive) jpeg_simple_progression(&c);
    c.restart_interval = static_cast<unsigned int>(fixture.restartInterval);
    c.restart_in_rows = fixture.restartRows;
    if (fixture.lumaSampling != 0) {
        c.comp_info[0].h_samp_factor = fixture.lumaSampling / 10;
        c.comp_info[0].v_samp_factor = fixture.lumaSampling % 10;
    }
    c.optimize_coding = fixture.optimizeCoding ? TRUE : FALSE;
    c.arith_code = fixture.arithmetic ? TRUE : FALSE;
    if (!fixture.scans.empty()) {
        c.scan_info = fixture.scans.data();
        c.num_scans = static_cast<int>(fixture.scans.size());
    }
    jpeg_start_compress(&c, TRUE);
    if (!fixture.iccProfile.empty()) {
        jpeg_write_icc_profile(&c, fixture.iccProfile.data(),
                               static_cast<unsigned int>(fixture.iccProfile.size()));
    }
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(fixture.samples.data()) +
                       static_cast<std::size_t>(c.next_scanline) *
                           static_cast<std::size_t>(fixture.width) *
                           static_cast<std::size_t>(fixture.components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    return true;
}
}  // namespace detail

inline Bytes EncodeJpeg(const JpegFixture& fixture) {
    jpeg_compress_struct c{};
    detail::JpegFailure failure{};
    // The error manager must be in place before jpeg_create_compress, which can already fail.
    c.err = jpeg_std_error(&failure.pub);
    failure.pub.error_exit = detail::JpegErrorExit;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = detail::JpegWriteGuarded(c, failure, fixture, &buffer, &size);
    jpeg_destroy_compress(&c);
    Bytes out;
    if (ok) out.assign(buffer, buffer + size);
    // jpeg_mem_dest allocated this buffer with malloc and leaves it to the caller; destroying the
    // compressor does not free it.
    std::free(buffer);
    if (!ok) throw std::runtime_error("libjpeg could not write the fixture");
    return out;
}

}  // namespace codectest
