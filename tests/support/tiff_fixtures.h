/*
 * Turns TiffPage descriptions into the bytes of a TIFF file held in memory. WriteTiff opens a
 * libtiff handle whose callbacks all work on one Memory, then passes the pages in order to
 * WritePage, which sets the tags and cuts the samples into tiles or strips. Block gathers the
 * samples of one such piece and Pack brings them to the file's depth. Check turns a libtiff
 * failure into an exception with the first error text that Memory kept. Tags must be set before
 * pixel data is written, and the handle closed before the bytes are taken.
 */
#pragma once
// TIFF fixtures made with libtiff's own writer, in memory: any photometric, depth, sample count,
// planar layout, strips or tiles, compression, byte order and number of pages.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace tifftest {

using Bytes = std::vector<std::uint8_t>;

// Sample values are stored unscaled in the range of `bits`: at 4 bits the brightest is 15, and
// Pack keeps only the low bits. The samples stay interleaved even when `planar` is separate, since
// Block picks the plane out.
struct TiffPage {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint16_t bits = 8;
    std::uint16_t samplesPerPixel = 3;
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t predictor = 0;     // written when set
    std::uint32_t rowsPerStrip = 0;  // 0: the whole picture in one strip
    std::uint32_t tileWidth = 0;     // tiled when both are set (multiples of 16)
    std::uint32_t tileLength = 0;
    std::vector<std::uint16_t> extraSamples;      // EXTRASAMPLE_* kinds, written when not empty
    // A non-empty `red` decides that the map is written; libtiff then reads 2^bits entries through
    // each of the three pointers, so green and blue need the same length.
    std::vector<std::uint16_t> red, green, blue;  // the colour map, 2^bits entries each
    Bytes icc;
    // The horizontal value alone decides whether the tag is written, so set both.
    std::uint16_t ycbcrHorizontal = 0;  // YCbCr subsampling, written when set
    std::uint16_t ycbcrVertical = 0;
    int jpegQuality = 0;  // JPEG: the quality, when set
    // YCbCr JPEG: the samples are RGB and libjpeg converts them, subsampled 2x2.
    bool jpegFromRgb = false;
    // width * height * samplesPerPixel samples, row by row, interleaved.
    std::vector<std::uint16_t> samples;
};

namespace detail {

// The file as a growing array. `at` is the one position that Read, Write and Seek share, and
// `error` keeps the first message. It must outlive the TIFF handle that points to it.
struct Memory {
    Bytes data;
    std::uint64_t at = 0;
    std::string error;
};

// Gives fewer bytes near the end: with 10 bytes held and `at` 8, a request for 4 returns 2. At or
// past the end it returns 0.
inline tmsize_t Read(thandle_t h, void* buffer, tmsize_t size) {
    auto* m = static_cast<Memory*>(h);
    const std::uint64_t n = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(size), m->at < m->data.size() ? m->data.size() - m->at : 0);
    std::memcpy(buffer, m->data.data() + m->at, static_cast<std::size_t>(n));
    m->at += n;
    return static_cast<tmsize_t>(n);
}

// Overwrites what lies at the position and grows the array only as needed: with 10 bytes held and
// `at` 8, writing 4 makes it 12 long. libtiff relies on the overwriting when it goes back to fill
// in offsets. A gap left by a seek past the end becomes zeros.
inline tmsize_t Write(thandle_t h, void* buffer, tmsize_t size) {
    auto* m = static_cast<Memory*>(h);
    const auto n = static_cast<std::size_t>(size);
    if (m->data.size() < m->at + n) m->data.resize(static_cast<std::size_t>(m->at) + n);
    std::memcpy(m->data.data() + m->at, buffer, n);
    m->at += n;
    return size;
}

inline toff_t Seek(thandle_t h, toff_t offset, int whence) {
    auto* m = static_cast<Memory*>(h);
    // toff_t is unsigned, so a step backwards arrives as a huge number; the signed cast makes it
    // negative again.
    const auto delta = static_cast<std::int64_t>(offset);
    const std::int64_t from = whence == SEEK_SET   ? 0
                              : whence == SEEK_CUR ? static_cast<std::int64_t>(m->at)
                                                   : static_cast<std::int64_t>(m->data.size());
    m->at = static_cast<std::uint64_t>(from + delta);
    return m->at;
}

// WriteTiff owns the Memory, so there is nothing to release; 0 means success.
inline int Close(thandle_t) {
    return 0;
}

inline toff_t Size(thandle_t h) {
    return static_cast<Memory*>(h)->data.size();
}

// 0 says that mapping is not available, so libtiff goes through Read.
inline int Map(thandle_t, void**, toff_t*) {
    return 0;
}

inline void Unmap(thandle_t, void*, toff_t) {}

// Keeps only the first message, as later ones often just follow from it. Returning 1 tells libtiff
// that the message is dealt with, so its global handler does not print it too.
inline int OnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    auto* m = static_cast<Memory*>(user);
    if (m->error.empty()) m->error = std::string(module ? module : "") + ": " + text;
    return 1;
}

inline int OnWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// Packs `count` samples of `bits` each into `out` as libtiff takes them: bytes, native 16-bit
// words, or a bit stream with the first sample in the high bits.
inline void Pack(const std::uint16_t* samples, std::size_t count, std::size_t step, int bits,
                 std::uint8_t* out) {
    for (std::size_t i = 0; i < count; ++i) {
        // `step` takes one plane out of interleaved samples: starting at the second sample with
        // step 3, it reads samples 1, 4 and 7 of the line.
        const std::uint16_t v = samples[i * step];
        if (bits == 8) {
            out[i] = static_cast<std::uint8_t>(v);
        } else if (bits == 16) {
            // Copied in the machine's own order, as libtiff swaps the words itself when the file's
            // order differs.
            std::memcpy(out + 2 * i, &v, 2);
        } else {
            // Only ones are written, by OR, so `out` must start as zeros. At 4 bits, sample 1 with
            // value 5 (0101) sets bits 5 and 7 of the stream, which puts 0x05 in the low half of
            // byte 0.
            for (int b = 0; b < bits; ++b) {
                if ((v >> (bits - 1 - b)) & 1) {
                    const std::size_t bit =
                        i * static_cast<std::size_t>(bits) + static_cast<std::size_t>(b);
                    out[bit / 8] = static_cast<std::uint8_t>(out[bit / 8] | (0x80 >> (bit % 8)));
                }
            }
        }
    }
}

inline void Check(bool ok, const Memory& m, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("libtiff could not write ") + what + ": " + m.error);
}

// The samples (or one plane's samples) of rows [y, y + rows) x columns [x, x + columns), each
// row `rowBytes` long. Parts of tiles outside the picture repeat its edge pixels, as writers do
// (so that JPEG's subsampling does not mix in colours that are not there).
inline Bytes Block(const TiffPage& p, std::uint32_t x, std::uint32_t y, std::uint32_t columns,
                   std::uint32_t rows, int plane, std::size_t rowBytes) {
    // The zeros are what Pack's bit path needs, and they also fill the unused bits at the end of a
    // row.
    Bytes out(rowBytes * rows, 0);
    const bool planar = p.planar == PLANARCONFIG_SEPARATE;
    const std::size_t spp = p.samplesPerPixel;
    std::vector<std::uint16_t> line(columns * spp);
    for (std::uint32_t r = 0; r < rows; ++r) {
        // Clamping repeats the edge: in a picture 20 wide with tiles of 16, the second tile has x
        // = 16, so its columns 4 to 15 all read column 19.
        const std::uint32_t sy = std::min(y + r, p.height - 1);
        for (std::uint32_t c = 0; c < columns; ++c) {
            const std::uint32_t sx = std::min(x + c, p.width - 1);
            const std::uint16_t* from = p.samples.data() + (sy * std::size_t{p.width} + sx) * spp;
            std::copy(from, from + spp, line.begin() + static_cast<std::ptrdiff_t>(c * spp));
        }
        std::uint8_t* row = out.data() + r * rowBytes;
        if (planar) {
            Pack(line.data() + plane, columns, spp, p.bits, row);
        } else {
            Pack(line.data(), columns * spp, 1, p.bits, row);
        }
    }
    return out;
}

// The order of the tags matters: the depth comes before the colour map, whose length libtiff
// derives from it, and the compression before the predictor and JPEG tags, which exist only once
// that codec is chosen.
inline void WritePage(TIFF* tif, const TiffPage& p, const Memory& m) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.samplesPerPixel);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, p.planar);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, p.compression);
    if (p.predictor != 0) TIFFSetField(tif, TIFFTAG_PREDICTOR, p.predictor);
    if (!p.extraSamples.empty()) {
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(p.extraSamples.size()),
                     p.extraSamples.data());
    }
    if (!p.red.empty()) {
        TIFFSetField(tif, TIFFTAG_COLORMAP, p.red.data(), p.green.data(), p.blue.data());
    }
    if (!p.icc.empty()) {
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(p.icc.size()),
                     p.icc.data());
    }
    if (p.ycbcrHorizontal != 0) {
        TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, p.ycbcrHorizontal, p.ycbcrVertical);
    }
    if (p.compression == COMPRESSION_JPEG) {
        if (p.jpegQuality != 0) TIFFSetField(tif, TIFFTAG_JPEGQUALITY, p.jpegQuality);
        if (p.jpegFromRgb) {
            TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
            // Must precede the row size calls below, as it makes libtiff count three full samples
            // per pixel instead of subsampled data.
            TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        }
    }
    const bool planar = p.planar == PLANARCONFIG_SEPARATE;
    const int planes = planar ? p.samplesPerPixel : 1;
    if (p.tileWidth != 0 && p.tileLength != 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, p.tileWidth);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, p.tileLength);
        const auto rowBytes = static_cast<std::size_t>(TIFFTileRowSize(tif));
        for (int plane = 0; plane < planes; ++plane) {
            for (std::uint32_t y = 0; y < p.height; y += p.tileLength) {
                for (std::uint32_t x = 0; x < p.width; x += p.tileWidth) {
                    // A tile is always built at full size, also at the right and bottom edges,
                    // where Block pads it.
                    Bytes tile = Block(p, x, y, p.tileWidth, p.tileLength, plane, rowBytes);
                    Check(TIFFWriteTile(tif, tile.data(), x, y, 0,
                                        static_cast<std::uint16_t>(plane)) >= 0,
                          m, "a tile");
                }
            }
        }
    } else {
        const std::uint32_t rps = p.rowsPerStrip != 0 ? p.rowsPerStrip : p.height;
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rps);
        const auto rowBytes = static_cast<std::size_t>(TIFFScanlineSize(tif));
        // Rounds up: 10 rows in strips of 4 give 3 strips, the last with 2 rows.
        const std::uint32_t strips = (p.height + rps - 1) / rps;
        for (int plane = 0; plane < planes; ++plane) {
            for (std::uint32_t s = 0; s < strips; ++s) {
                const std::uint32_t rows = std::min(rps, p.height - s * rps);
                Bytes strip = Block(p, 0, s * rps, p.width, rows, plane, rowBytes);
                // Strips are numbered through one plane after another: with 3 strips per plane,
                // strip 2 of plane 1 is number 5.
                Check(TIFFWriteEncodedStrip(tif, static_cast<std::uint32_t>(plane) * strips + s,
                                            strip.data(), static_cast<tmsize_t>(strip.size())) >= 0,
                      m, "a strip");
            }
        }
    }
    // Ends this page, so that the tags set next belong to a new one.
    Check(TIFFWriteDirectory(tif) == 1, m, "a directory");
}

}  // namespace detail

// `mode` is libtiff's: "w" (native order), "wb" (big-endian), "wl", "w8" (BigTIFF).
inline Bytes WriteTiff(const std::vector<TiffPage>& pages, const char* mode = "w") {
    detail::Memory memory;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, detail::OnError, &memory);
    TIFFOpenOptionsSetWarningHandlerExtR(options, detail::OnWarning, &memory);
    TIFF* tif =
        TIFFClientOpenExt("fixture", mode, &memory, detail::Read, detail::Write, detail::Seek,
                          detail::Close, detail::Size, detail::Map, detail::Unmap, options);
    TIFFOpenOptionsFree(options);
    if (tif == nullptr) throw std::runtime_error("libtiff could not start a file: " + memory.error);
    try {
        for (const TiffPage& page : pages) detail::WritePage(tif, page, memory);
    } catch (...) {
        // Closing may still write through the callbacks, which works because `memory` is alive
        // until the function is left.
        TIFFClose(tif);
        throw;
    }
    // libtiff may write what it still holds at this point, so the bytes are complete only
    // afterwards.
    TIFFClose(tif);
    // A member is not moved from by a plain return, so the move is spelled out to spare a copy of
    // the file.
    return std::move(memory.data);
}

inline Bytes WriteTiff(const TiffPage& page, const char* mode = "w") {
    return WriteTiff(std::vector<TiffPage>{page}, mode);
}

}  // namespace tifftest
