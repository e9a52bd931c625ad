// The frames of an animated PNG, composed in order (see apng_frames.h).
#include "codecs/apng_frames.h"

#include <zlib.h>

#include <algorithm>
#include <array>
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
    // Each byte is widened to 32 bits before its shift, because p[0] << 24 on a promoted int would
    // reach the sign bit for values of 0x80 and above.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

void PutBe32(Bytes& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Appends one PNG chunk: big-endian data length, four type characters, data, CRC. A null `data`
// goes with size 0, as for IEND.
void PutChunk(Bytes& out, const char* type, const std::uint8_t* data, std::size_t size) {
    PutBe32(out, static_cast<std::uint32_t>(size));
    // The CRC covers type and data but not the length, so its range starts after the length field.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    PutBe32(out, static_cast<std::uint32_t>(
                     crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// The file's chunks after its signature, each CRC checked, up to IEND.
template <class Chunk>
std::vector<Chunk> Chunks(const Bytes& file) {
    std::vector<Chunk> chunks;
    // Skips the 8-byte signature, which the file must at least hold for the subtractions below not
    // to wrap.
    std::size_t at = 8;
    for (;;) {
        // 12 bytes is the least a chunk takes: length, type and CRC of 4 each. Comparing `size`
        // with what is left, rather than adding it to `at`, cannot overflow, and it keeps `at`
        // from passing the end of the file.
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
        // The entry points into `file` instead of copying the data, so the file's bytes must stay
        // in place as long as the chunks are used.
        chunks.push_back({std::string(reinterpret_cast<const char*>(typed), 4), typed + 4, size});
        at += 12 + size;
        if (chunks.back().type == "IEND") return chunks;
    }
}

// A palette frame's entries with their alpha (tRNS), B, G, R, A each; empty for other frames,
// and for a palette without alpha (pf24bit gives its colours).
std::vector<std::array<std::uint8_t, 4>> IndexedColours(const TBitmap& bitmap,
                                                        const std::vector<std::uint8_t>& alpha) {
    std::vector<std::array<std::uint8_t, 4>> colours;
    const int bits = BitsPerPixel(bitmap.PixelFormat());
    if (alpha.empty() || (bits != 1 && bits != 4 && bits != 8)) return colours;
    const std::vector<TPaletteEntry> entries = bitmap.PaletteEntries();
    // The table has a slot for every index the bit depth can express, so PixelOf needs no range
    // check. With 4 bits, 5 palette entries and 2 alpha values, slots 0 and 1 take their stored
    // alpha, 2 to 4 are opaque, and 5 to 15 stay opaque black.
    colours.resize(std::size_t{1} << bits, {0, 0, 0, 255});
    for (std::size_t i = 0; i < entries.size() && i < colours.size(); ++i) {
        colours[i] = {entries[i].peBlue, entries[i].peGreen, entries[i].peRed,
                      i < alpha.size() ? alpha[i] : std::uint8_t{255}};
    }
    return colours;
}

// Pixel (x, y) of a decoded frame as B, G, R, A.
void PixelOf(const TBitmap& bitmap, const std::vector<std::array<std::uint8_t, 4>>& indexed, int x,
             int y, std::uint8_t* bgra) {
    const std::uint8_t* p = bitmap.ScanLine(y);
    if (!indexed.empty()) {
        const int bits = BitsPerPixel(bitmap.PixelFormat());
        const int bit = x * bits;
        // The leftmost pixel sits in the high bits. With 4 bits, x = 2 gives bit 8, so byte 1
        // shifted by 4; x = 3 gives bit 12, so byte 1 shifted by 0.
        const int index = (p[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
        std::memcpy(bgra, indexed[static_cast<std::size_t>(index)].data(), 4);
        return;
    }
    if (bitmap.PixelFormat() == pf32bit) {
        std::memcpy(bgra, p + 4 * x, 4);
    } else {
        // Only 24-bit rows may get here; ComposeTo converts every frame that is neither indexed
        // nor pf32bit.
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
    // `da` is the share of the destination that still shows through. Source alpha 128 over an
    // opaque pixel gives da = 127 and a = 255; colour 200 over 100 then becomes (25600 + 12700 +
    // 127) / 255 = 150. As `sa` is at least 1 here, the division by `a` is never by zero.
    const unsigned da = dst[3] * (255 - sa) / 255;
    const unsigned a = sa + da;
    for (int i = 0; i < 3; ++i) {
        dst[i] = static_cast<std::uint8_t>((src[i] * sa + dst[i] * da + a / 2) / a);
    }
    dst[3] = static_cast<std::uint8_t>(a);
}

}  // namespace

// The chunks point into file_, so file_ has to be initialized before chunks_ and its bytes must
// not move afterwards. The canvas holds B, G, R, A and starts fully transparent.
ApngCanvas::ApngCanvas(Bytes file, const TPictureFacts& facts)
    : file_(std::move(file)),
      chunks_(Chunks<Chunk>(file_)),
      width_(static_cast<std::size_t>(facts.Width)),
      height_(static_cast<std::size_t>(facts.Height)),
      canvas_(width_ * height_ * 4, 0) {}

// The frames up to `wanted`, each with its data chunks, taking no chunk after the next frame's
// control.
void ApngCanvas::CollectFrames(int wanted) {
    // nextChunk_ is kept between calls, so each chunk is taken once. The loop breaks without
    // stepping past the next frame's fcTL, and a later call for a higher frame resumes on it. For
    // wanted = 0 the second fcTL stops the loop, when frame 0 has all its data.
    for (; nextChunk_ < chunks_.size(); ++nextChunk_) {
        const Chunk& c = chunks_[nextChunk_];
        if (c.type == "fcTL") {
            if (static_cast<int>(frames_.size()) > wanted) break;
            if (c.size != 26) throw EInvalidGraphic("an APNG frame control chunk is not 26 bytes");
            Frame f;
            f.width = Be32(c.data + 4);
            f.height = Be32(c.data + 8);
            f.x = Be32(c.data + 12);
            f.y = Be32(c.data + 16);
            f.dispose = c.data[24];
            f.blend = c.data[25];
            frames_.push_back(std::move(f));
            inFrame_ = true;
        } else if (c.type == "IDAT" || c.type == "fdAT") {
            if (!inFrame_) continue;  // the default picture, not part of the animation
            // An fdAT chunk starts with a 4-byte sequence number that an IDAT chunk lacks; it must
            // not reach the compressed data.
            const std::size_t skip = c.type == "fdAT" ? 4 : 0;
            if (c.size < skip) throw EInvalidGraphic("an APNG frame data chunk is too short");
            frames_.back().data.emplace_back(c.data + skip, c.size - skip);
        }
    }
    if (static_cast<int>(frames_.size()) <= wanted) {
        throw EInvalidGraphic("the APNG file holds " + std::to_string(frames_.size()) +
                              " frames, not a frame " + std::to_string(wanted + 1));
    }
}

// Frame `f` as a PNG file of its own.
Bytes ApngCanvas::FramePng(const Frame& f) const {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The frame shares the file's header and colour chunks, copied in file order so that a palette
    // still precedes its tRNS. Only width and height change in IHDR; bit depth, colour type and
    // interlacing stay. The animation chunks are left out, so the decoder sees a still picture.
    for (const Chunk& c : chunks_) {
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
        } else if (c.type == "PLTE" || c.type == "tRNS" || c.type == "gAMA" || c.type == "cHRM" ||
                   c.type == "sRGB" || c.type == "iCCP" || c.type == "sBIT") {
            PutChunk(out, c.type.c_str(), c.data, c.size);
        }
    }
    // The pieces are consecutive parts of one zlib stream, so they are joined in order into a
    // single IDAT.
    Bytes data;
    for (const auto piece : f.data) data.insert(data.end(), piece.begin(), piece.end());
    PutChunk(out, "IDAT", data.data(), data.size());
    PutChunk(out, "IEND", nullptr, 0);
    return out;
}

// Frame i's disposal, before the next frame is drawn. The first frame disposed of "to previous"
// is cleared, as there is nothing before it.
void ApngCanvas::Dispose(std::size_t i) {
    const Frame& f = frames_[i];
    // Clearing sets the frame's rectangle to transparent black. The rectangle is used unchecked,
    // which relies on ComposeTo having tested it before the frame was drawn.
    if (f.dispose == 1 || (f.dispose == 2 && i == 0)) {
        for (std::uint32_t y = 0; y < f.height; ++y) {
            std::memset(canvas_.data() + ((f.y + y) * width_ + f.x) * 4, 0, f.width * 4);
        }
    } else if (f.dispose == 2) {
        // saved_ was taken in ComposeTo just before frame i was drawn.
        canvas_ = saved_;
    }
}

// Draws the frames after composed_ up to `wanted`, each over the canvas left by the one before. It
// only goes forward: for a frame at or before composed_ nothing is drawn and the canvas stays as
// it is, so going back needs a new ApngCanvas.
void ApngCanvas::ComposeTo(int wanted, const TImageLimits& limits) {
    CollectFrames(wanted);
    TImageLimits first = limits;
    // Each frame is decoded from a PNG built for it alone, where it is the first and only picture.
    first.Frame = 0;
    for (auto i = static_cast<std::size_t>(composed_ + 1); i <= static_cast<std::size_t>(wanted);
         ++i) {
        const Frame& f = frames_[i];
        const std::string subject = "the APNG frame " + std::to_string(i + 1);
        // The offset is tested before it is subtracted, so the differences cannot wrap. On a
        // canvas 100 wide, x = 60 with width 50 is refused, as only 40 columns are left.
        if (f.width == 0 || f.height == 0 || f.x > width_ || f.width > width_ - f.x ||
            f.y > height_ || f.height > height_ - f.y) {
            throw EInvalidGraphic(subject + " lies outside its canvas");
        }
        TBitmapSink decoded;
        const Bytes png = FramePng(f);
        TBytesStream stream(png);  // reads the bytes in place
        try {
            DecodePng(stream, decoded, first);
        } catch (EInvalidGraphic& e) {
            throw EInvalidGraphic(subject + ": " + e.Reason(), e.Kind());
        }
        if (!decoded.Complete()) throw EInvalidGraphic(subject + " is not complete");
        TBitmap bitmap;
        bitmap.Assign(decoded.Bitmap());
        const auto indexed = IndexedColours(bitmap, decoded.Facts().PaletteAlpha);
        if (indexed.empty() && bitmap.PixelFormat() != pf32bit) bitmap.SetPixelFormat(pf24bit);
        // The previous frame is disposed of only once this one has been decoded, so a frame that
        // fails to decode leaves the canvas matching composed_. It must also come before saved_ is
        // taken, which has to hold the canvas after that disposal.
        if (i > 0) Dispose(i - 1);
        // A frame disposed of "to previous" gives back the canvas as it was before it.
        if (f.dispose == 2) saved_ = canvas_;
        for (std::uint32_t y = 0; y < f.height; ++y) {
            std::uint8_t* row = canvas_.data() + ((f.y + y) * width_ + f.x) * 4;
            for (std::uint32_t x = 0; x < f.width; ++x) {
                std::uint8_t bgra[4];
                PixelOf(bitmap, indexed, static_cast<int>(x), static_cast<int>(y), bgra);
                // Blend 1 composes the pixel over the canvas; otherwise it replaces the canvas
                // pixel, alpha included, so a transparent pixel erases what was there.
                if (f.blend == 1) {
                    Over(bgra, row + 4 * x);
                } else {
                    std::memcpy(row + 4 * x, bgra, 4);
                }
            }
        }
        // Advanced after each frame, so that if a later one throws, the frames already drawn are
        // not drawn again.
        composed_ = static_cast<int>(i);
    }
}

// Passes the composed canvas on as rows only; Begin and End are left to the caller. A layout other
// than pf32bit is filled as 24-bit rows.
void ApngCanvas::Deliver(const TPictureLayout& layout, TPictureSink& sink) const {
    if (layout.Format == pf32bit) {
        // Canvas rows already have the pf32bit layout, 4 bytes a pixel without padding, so the
        // whole picture goes out as one band without a copy.
        sink.Rows(0, static_cast<int>(height_), canvas_.data(),
                  static_cast<std::ptrdiff_t>(width_ * 4));
        return;
    }
    // RowBytes includes the padding to 4 bytes, which stays zero: a width of 5 takes 15 bytes of
    // pixels in a row of 16. Alpha is dropped.
    Bytes row(layout.RowBytes(), 0);
    for (std::size_t y = 0; y < height_; ++y) {
        for (std::size_t x = 0; x < width_; ++x) {
            std::memcpy(&row[3 * x], &canvas_[(y * width_ + x) * 4], 3);
        }
        // With a single row per call the stride is never needed, hence 0.
        sink.Rows(static_cast<int>(y), 1, row.data(), 0);
    }
}

}  // namespace vcl
