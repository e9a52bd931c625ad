// A later frame of an animated PNG, composed as a viewer shows it: each frame up to it is made
// into a PNG file of its own (the file's header chunks, its frame's size, its fdAT data as
// IDAT), decoded by the PNG reader within the limits, and drawn on a canvas of transparent black
// with its blend operation, after the frame before it was disposed of as it says.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/bitmap_sink.h"
#include "codecs/decoder_support.h"
#include "codecs/decoders.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

using Bytes = std::vector<std::uint8_t>;

const char kEndsEarly[] = "the file ends before the picture is complete";

std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

void PutBe32(Bytes& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutChunk(Bytes& out, const char* type, const std::uint8_t* data, std::size_t size) {
    PutBe32(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    PutBe32(out, static_cast<std::uint32_t>(
                     crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

struct Chunk {
    std::string type;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// The file's chunks after its signature, each CRC checked, up to IEND.
std::vector<Chunk> Chunks(const Bytes& file) {
    std::vector<Chunk> chunks;
    std::size_t at = 8;
    for (;;) {
        if (file.size() - at < 12) throw EInvalidGraphic(kEndsEarly, TFailureKind::Truncated);
        const std::uint32_t size = Be32(&file[at]);
        if (size > file.size() - at - 12) {
            throw EInvalidGraphic(kEndsEarly, TFailureKind::Truncated);
        }
        const std::uint8_t* typed = &file[at + 4];
        if (Be32(typed + 4 + size) != crc32(0, typed, static_cast<uInt>(size + 4))) {
            throw EInvalidGraphic("a PNG chunk's CRC does not match its data",
                                  TFailureKind::Damaged);
        }
        chunks.push_back({std::string(reinterpret_cast<const char*>(typed), 4), typed + 4, size});
        at += 12 + size;
        if (chunks.back().type == "IEND") return chunks;
    }
}

// One frame of the animation: its fcTL and its data chunks' pixels (the zlib stream).
struct Frame {
    std::uint32_t width = 0, height = 0, x = 0, y = 0;
    std::uint8_t dispose = 0;  // 0 none, 1 background, 2 previous
    std::uint8_t blend = 0;    // 0 source, 1 over
    Bytes data;
};

std::vector<Frame> FramesOf(const std::vector<Chunk>& chunks, int wanted) {
    std::vector<Frame> frames;
    bool inFrame = false;
    for (const Chunk& c : chunks) {
        if (c.type == "fcTL") {
            if (static_cast<int>(frames.size()) > wanted) break;
            if (c.size != 26) throw EInvalidGraphic("an APNG frame control chunk is not 26 bytes");
            Frame f;
            f.width = Be32(c.data + 4);
            f.height = Be32(c.data + 8);
            f.x = Be32(c.data + 12);
            f.y = Be32(c.data + 16);
            f.dispose = c.data[24];
            f.blend = c.data[25];
            frames.push_back(std::move(f));
            inFrame = true;
        } else if (c.type == "IDAT" || c.type == "fdAT") {
            if (!inFrame) continue;  // the default picture, not part of the animation
            const std::size_t skip = c.type == "fdAT" ? 4 : 0;
            if (c.size < skip) throw EInvalidGraphic("an APNG frame data chunk is too short");
            frames.back().data.insert(frames.back().data.end(), c.data + skip, c.data + c.size);
        }
    }
    if (static_cast<int>(frames.size()) <= wanted) {
        throw EInvalidGraphic("the APNG file holds " + std::to_string(frames.size()) +
                              " frames, not a frame " + std::to_string(wanted + 1));
    }
    frames.resize(static_cast<std::size_t>(wanted) + 1);
    return frames;
}

// Frame `f` as a PNG file of its own.
Bytes FramePng(const std::vector<Chunk>& chunks, const Frame& f) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Chunk& c : chunks) {
        if (c.type == "IHDR") {
            Bytes ihdr(c.data, c.data + c.size);
            if (ihdr.size() != 13) throw EInvalidGraphic("the PNG header is not 13 bytes");
            for (int i = 0; i < 4; ++i) {
                ihdr[static_cast<std::size_t>(i)] =
                    static_cast<std::uint8_t>(f.width >> (24 - 8 * i));
                ihdr[static_cast<std::size_t>(4 + i)] =
                    static_cast<std::uint8_t>(f.height >> (24 - 8 * i));
            }
            PutChunk(out, "IHDR", ihdr.data(), ihdr.size());
        } else if (c.type == "PLTE" || c.type == "gAMA" || c.type == "cHRM" || c.type == "sRGB" ||
                   c.type == "iCCP" || c.type == "sBIT") {
            PutChunk(out, c.type.c_str(), c.data, c.size);
        }
    }
    PutChunk(out, "IDAT", f.data.data(), f.data.size());
    PutChunk(out, "IEND", nullptr, 0);
    return out;
}

// Pixel (x, y) of a decoded frame as B, G, R, A.
void PixelOf(const TBitmap& bitmap, int x, int y, std::uint8_t* bgra) {
    const std::uint8_t* p = bitmap.ScanLine(y);
    if (bitmap.PixelFormat() == pf32bit) {
        std::memcpy(bgra, p + 4 * x, 4);
    } else {
        std::memcpy(bgra, p + 3 * x, 3);
        bgra[3] = 255;
    }
}

// `src` over `dst`, both B, G, R, A.
void Over(const std::uint8_t* src, std::uint8_t* dst) {
    const unsigned sa = src[3];
    if (sa == 255) {
        std::memcpy(dst, src, 4);
        return;
    }
    if (sa == 0) return;
    const unsigned da = dst[3] * (255 - sa) / 255;
    const unsigned a = sa + da;
    for (int i = 0; i < 3; ++i) {
        dst[i] = static_cast<std::uint8_t>((src[i] * sa + dst[i] * da + a / 2) / a);
    }
    dst[3] = static_cast<std::uint8_t>(a);
}

}  // namespace

void DecodeApngFrame(const Bytes& file, const TPictureFacts& facts, const TPictureLayout& layout,
                     int wanted, const TImageLimits& limits, TPictureSink& sink) {
    const std::vector<Chunk> chunks = Chunks(file);
    const std::vector<Frame> frames = FramesOf(chunks, wanted);
    const auto width = static_cast<std::size_t>(facts.Width);
    const auto height = static_cast<std::size_t>(facts.Height);
    Bytes canvas(width * height * 4, 0);
    Bytes saved;
    TImageLimits first = limits;
    first.Frame = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        const std::string subject = "the APNG frame " + std::to_string(i + 1);
        if (f.width == 0 || f.height == 0 || f.x > width || f.width > width - f.x || f.y > height ||
            f.height > height - f.y) {
            throw EInvalidGraphic(subject + " lies outside its canvas");
        }
        TBitmapSink decoded;
        const Bytes png = FramePng(chunks, f);
        TBytesStream stream(png);  // reads the bytes in place
        try {
            DecodePng(stream, decoded, first);
        } catch (EInvalidGraphic& e) {
            throw EInvalidGraphic(subject + ": " + e.Reason(), e.Kind());
        }
        if (!decoded.Complete()) throw EInvalidGraphic(subject + " is not complete");
        TBitmap bitmap;
        bitmap.Assign(decoded.Bitmap());
        if (bitmap.PixelFormat() != pf32bit) bitmap.SetPixelFormat(pf24bit);
        // A frame disposed of "to previous" gives back the canvas as it was before it.
        if (f.dispose == 2 && i + 1 < frames.size()) saved = canvas;
        for (std::uint32_t y = 0; y < f.height; ++y) {
            std::uint8_t* row = canvas.data() + ((f.y + y) * width + f.x) * 4;
            for (std::uint32_t x = 0; x < f.width; ++x) {
                std::uint8_t bgra[4];
                PixelOf(bitmap, static_cast<int>(x), static_cast<int>(y), bgra);
                if (f.blend == 1) {
                    Over(bgra, row + 4 * x);
                } else {
                    std::memcpy(row + 4 * x, bgra, 4);
                }
            }
        }
        if (i + 1 == frames.size()) break;
        // The first frame disposed of "to previous" is cleared, as there is nothing before it.
        if (f.dispose == 1 || (f.dispose == 2 && i == 0)) {
            for (std::uint32_t y = 0; y < f.height; ++y) {
                std::memset(canvas.data() + ((f.y + y) * width + f.x) * 4, 0, f.width * 4);
            }
        } else if (f.dispose == 2) {
            canvas = saved;
        }
    }
    if (layout.Format == pf32bit) {
        sink.Rows(0, facts.Height, canvas.data(), static_cast<std::ptrdiff_t>(width * 4));
        return;
    }
    Bytes row(layout.RowBytes(), 0);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            std::memcpy(&row[3 * x], &canvas[(y * width + x) * 4], 3);
        }
        sink.Rows(static_cast<int>(y), 1, row.data(), 0);
    }
}

}  // namespace vcl
