// Decoding PNM files by hand: PBM, PGM and PPM in their plain (P1-P3) and raw (P4-P6) forms and
// PAM (P7). Bitmaps become pf1bit with a white/black palette (PBM's 1 is black, PAM's 1 white),
// grey and colour pf24bit, with alpha pf32bit. Samples of any maxval become 8-bit levels rounded
// to nearest (sample_levels.h). Each picture of a file of several (as netpbm's tools write them)
// is a frame: the raw rasters before the one asked for are skipped.
#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codecs/cmyk_levels.h"
#include "codecs/decoder_support.h"
#include "codecs/decoders.h"
#include "codecs/deep_rows.h"
#include "codecs/pnm_header.h"
#include "codecs/row_band.h"
#include "codecs/sample_levels.h"
#include "vcl/exception.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

constexpr TPictureFormat kPnm = TPictureFormat::Pnm;
constexpr int kBandRows = 64;
constexpr std::size_t kChunk = std::size_t{1} << 16;

int BitLength(std::uint32_t v) {
    int bits = 0;
    while (v != 0) {
        ++bits;
        v >>= 1;
    }
    return bits;
}

// The least the raster can take. Raw samples have a fixed size. A plain bitmap's samples are one
// digit each with no need of white space between them; other plain samples are at least one
// digit each with white space between two of them.
std::uint64_t MinimumBytes(const PnmHeader& h) {
    const std::uint64_t samples = h.width * h.height * static_cast<std::uint64_t>(h.depth);
    switch (h.kind) {
        case 1:
            return samples;
        case 2:
        case 3:
            return samples * 2 - 1;
        case 4:
            return (h.width + 7) / 8 * h.height;
        default:
            return samples * (h.maxval > 255 ? 2 : 1);
    }
}

// The bytes of a raw (P4-P7) raster, or nullopt when it cannot fit in `room` bytes.
std::optional<std::uint64_t> RawRasterBytes(const PnmHeader& h, std::uint64_t room) {
    const auto depth = static_cast<std::uint64_t>(h.depth);
    if (h.width == 0 || h.height == 0 || depth == 0) return std::nullopt;
    // Each factor is at most `room`, a file's size: the products below stay far from 2^64
    // once each is checked against it.
    const std::uint64_t samples = h.kind == 4 ? (h.width + 7) / 8 : h.width;
    if (samples > room || depth > room || h.height > room) return std::nullopt;
    if (samples > room / depth) return std::nullopt;
    const std::uint64_t rowBytes =
        h.kind == 4 ? samples : samples * depth * (h.maxval > 255 ? 2 : 1);
    if (rowBytes == 0 || h.height > room / rowBytes) return std::nullopt;
    return rowBytes * h.height;
}

// Netpbm's readers pass over white space between images; a few lines of it, not megabytes read
// a byte at a time.
constexpr int kMostSpace = 4096;

// Skips the raw raster of `h`, which starts at `at` in a stream of `size` bytes, and the white
// space after it, and reads the next picture's header into `h`, leaving the stream at its raster:
// false when there is no next header (bytes that are not one, or the end of the stream). A
// raster the stream cannot hold is `cut`.
bool NextHeader(TStream& stream, std::int64_t at, std::int64_t size, PnmHeader& h, bool& cut) {
    cut = false;
    const auto raster =
        RawRasterBytes(h, static_cast<std::uint64_t>(std::max<std::int64_t>(size - at, 0)));
    if (!raster) {
        cut = h.width != 0 && h.height != 0;
        return false;
    }
    stream.SetPosition(at + static_cast<std::int64_t>(*raster));
    std::uint8_t magic = 0;
    int space = 0;
    do {
        if (ReadUpTo(stream, &magic, 1) != 1 || ++space > kMostSpace) magic = 0;
    } while (magic == ' ' || magic == '\t' || magic == '\n' || magic == '\r');
    if (magic != 'P') return false;
    stream.Seek(-1, TSeekOrigin::Current);
    h = ReadPnmHeader(stream);
    return h.width != 0 && h.height != 0;  // no picture, as DecodePnm refuses it
}

struct ImageCount {
    int images = 1;
    std::optional<std::string> warning;  // a picture after the first cut short, not counted
};

// The images in a file of concatenated PNM pictures, as netpbm's tools write several into one,
// counted by skipping each raw raster; the stream is put back where it was. Counting stops at an
// image in plain (text) form, whose raster has no fixed size (it is counted, what follows is
// not), at anything that is not a PNM header, and at a raw picture whose raster the file cannot
// hold (not counted, with a warning).
ImageCount CountImages(TStream& stream, const PnmHeader& first) {
    ImageCount count;
    if (first.plain) return count;
    std::int64_t start = 0;
    std::int64_t size = 0;
    try {
        start = stream.Position();
        size = stream.Size();
    } catch (const Exception&) {
        return count;  // a stream that cannot tell: the first picture alone is read
    }
    try {
        std::int64_t at = start;
        PnmHeader h = first;
        constexpr int kMostImages = 1 << 20;
        while (count.images < kMostImages) {
            bool cut = false;
            if (!NextHeader(stream, at, size, h, cut)) {
                if (cut && count.images > 1) {
                    --count.images;
                    count.warning = "the PNM file ends inside its picture " +
                                    std::to_string(count.images + 1) + "; the " +
                                    std::to_string(count.images) + " before it are counted";
                }
                break;
            }
            ++count.images;
            if (h.plain) break;
            at = stream.Position();
        }
    } catch (const Exception&) {
        // What follows is not a picture: it is not counted, and not for us to judge.
    }
    stream.SetPosition(start);
    return count;
}

[[noreturn]] void AboveMaxval(std::uint32_t v, std::uint32_t maxval) {
    throw EInvalidGraphic("the PNM raster holds a sample of " + std::to_string(v) +
                          ", above its maxval of " + std::to_string(maxval));
}

[[noreturn]] void EndsEarly(int y, int height) {
    throw EInvalidGraphic(
        "the PNM file ends in row " + std::to_string(y + 1) + " of " + std::to_string(height),
        TFailureKind::Truncated);
}

// Text samples, read through a buffer of the file's own.
class PlainSamples {
  public:
    PlainSamples(TStream& stream, std::uint32_t maxval) : stream_(stream), maxval_(maxval) {}

    // The next sample; a plain bitmap's samples are single digits, others decimal numbers.
    // Comments may come between samples, as libnetpbm reads them.
    std::uint32_t Next(bool bitmap, int y, int height) {
        int c = Skip();
        if (c < 0) EndsEarly(y, height);
        if (bitmap) {
            if (c != '0' && c != '1') NotASample(c);
            return static_cast<std::uint32_t>(c - '0');
        }
        if (c < '0' || c > '9') NotASample(c);
        std::uint32_t v = 0;
        while (c >= '0' && c <= '9') {
            v = std::min<std::uint32_t>(v * 10 + static_cast<std::uint32_t>(c - '0'), 1u << 20);
            c = Get();
        }
        if (c >= 0 && !IsSpace(c) && c != '#') NotASample(c);
        if (c == '#') SkipLine();
        if (v > maxval_) AboveMaxval(v, maxval_);
        return v;
    }

  private:
    static bool IsSpace(int c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }
    [[noreturn]] static void NotASample(int c) {
        const std::string shown = c > ' ' && c < 127 ? std::string("'") + static_cast<char>(c) + "'"
                                                     : "byte " + std::to_string(c);
        throw EInvalidGraphic("the PNM raster has " + shown + " where a sample should be");
    }
    int Get() {
        if (at_ == buffer_.size()) {
            buffer_.resize(kChunk);
            buffer_.resize(ReadUpTo(stream_, buffer_.data(), kChunk));
            at_ = 0;
            if (buffer_.empty()) return -1;
        }
        return buffer_[at_++];
    }
    void SkipLine() {
        int c = Get();
        while (c >= 0 && c != '\n' && c != '\r') c = Get();
    }
    int Skip() {
        int c = Get();
        while (c >= 0 && (IsSpace(c) || c == '#')) {
            if (c == '#') SkipLine();
            c = Get();
        }
        return c;
    }

    TStream& stream_;
    std::uint32_t maxval_;
    std::vector<std::uint8_t> buffer_;
    std::size_t at_ = 0;
};

class PnmRows {
  public:
    PnmRows(const PnmHeader& h, const TPictureLayout& layout)
        : h_(h), layout_(layout), levels_(SampleLevels(h.maxval)) {}

    // One row of samples (width x depth, each checked against the maxval) to a bitmap row.
    void Convert(const std::uint16_t* s, std::uint8_t* out) const {
        const int width = layout_.Width;
        const std::uint8_t* lv = levels_.data();
        switch (layout_.Format) {
            case pf1bit:
                std::memset(out, 0, (static_cast<std::size_t>(width) + 7) / 8);
                for (int x = 0; x < width; ++x) {
                    if (s[x] != 0)
                        out[x / 8] = static_cast<std::uint8_t>(out[x / 8] | (0x80 >> (x % 8)));
                }
                return;
            default:
                break;
        }
        const int outBytes = layout_.Format == pf32bit ? 4 : 3;
        const int depth = h_.depth;
        for (int x = 0; x < width; ++x, s += depth, out += outBytes) {
            switch (h_.tuple) {
                case PnmTuple::BlackAndWhite:
                case PnmTuple::Grey:
                    out[0] = out[1] = out[2] = lv[s[0]];
                    break;
                case PnmTuple::Rgb:
                    out[0] = lv[s[2]];
                    out[1] = lv[s[1]];
                    out[2] = lv[s[0]];
                    break;
                case PnmTuple::Cmyk:
                    out[0] = InkToLevel(s[2], s[3], h_.maxval);
                    out[1] = InkToLevel(s[1], s[3], h_.maxval);
                    out[2] = InkToLevel(s[0], s[3], h_.maxval);
                    break;
            }
            if (h_.alpha) out[3] = lv[s[depth - 1]];
        }
    }

  private:
    const PnmHeader& h_;
    const TPictureLayout& layout_;
    std::vector<std::uint8_t> levels_;
};

void ReadPackedBitmap(TStream& stream, const TPictureLayout& layout, TPictureSink& sink) {
    const std::size_t fileRow = (static_cast<std::size_t>(layout.Width) + 7) / 8;
    const int tail = layout.Width % 8;
    const int bandRows = std::min(layout.Height, kBandRows);
    RowBand band(sink, layout.RowBytes(), bandRows);
    for (int y = 0; y < layout.Height; y += bandRows) {
        band.Start(y, std::min(bandRows, layout.Height - y));
        for (int i = 0; i < band.Count(); ++i) {
            std::uint8_t* row = band.Row(i);
            if (ReadUpTo(stream, row, fileRow) != fileRow) EndsEarly(y + i, layout.Height);
            if (tail != 0)
                row[fileRow - 1] = static_cast<std::uint8_t>(row[fileRow - 1] & (0xFF00 >> tail));
        }
        band.Deliver();
    }
}

// Raw grey and RGB(A) samples of maxval 255 are their own levels and none can exceed the maxval:
// they are moved into the bitmap's row rather than widened, checked and looked up one by one,
// which took twice as long as reading the file. RGB(A) rows may be converted where they are
// (`s` == `out`). False for every other kind of raster.
bool ConvertDirect(const PnmHeader& h, const std::uint8_t* s, int width, std::uint8_t* out) {
    if (h.plain || h.maxval != 255) return false;
    const bool grey = h.tuple == PnmTuple::Grey;
    if (!grey && h.tuple != PnmTuple::Rgb) return false;
    if (h.depth != (grey ? 1 : 3) + (h.alpha ? 1 : 0)) return false;
    if (grey && !h.alpha) {
        for (int x = 0; x < width; ++x, s += 1, out += 3) out[0] = out[1] = out[2] = s[0];
    } else if (grey) {
        for (int x = 0; x < width; ++x, s += 2, out += 4) {
            out[0] = out[1] = out[2] = s[0];
            out[3] = s[1];
        }
    } else {
        const int step = h.alpha ? 4 : 3;
        for (int x = 0; x < width; ++x, s += step, out += step) {
            const std::uint8_t red = s[0];
            const std::uint8_t green = s[1];
            const std::uint8_t blue = s[2];
            out[0] = blue;
            out[1] = green;
            out[2] = red;
            if (h.alpha) out[3] = s[3];
        }
    }
    return true;
}

// Raw RGB of maxval 255 in a stream whose bytes lie in memory (a mapped file) is swapped into
// BGR bands straight from where it lies, each band's file bytes given back once delivered, as
// BMP rows are; false when the stream's bytes are not in memory or the raster is cut short.
bool ReadMappedRgb(TStream& stream, const PnmHeader& h, const TPictureLayout& layout,
                   TPictureSink& sink) {
    if (h.plain || h.maxval != 255 || h.tuple != PnmTuple::Rgb || h.alpha || h.depth != 3) {
        return false;
    }
    const std::span<const std::uint8_t> all = stream.Contents();
    if (all.empty()) return false;
    const std::int64_t position = stream.Position();
    const auto rowBytes = static_cast<std::uint64_t>(layout.Width) * 3;
    const std::uint64_t rasterBytes = rowBytes * static_cast<std::uint64_t>(layout.Height);
    const auto start = static_cast<std::uint64_t>(position);
    if (position < 0 || start > all.size() || all.size() - start < rasterBytes) return false;
    const std::uint8_t* const raster = all.data() + start;
    DeliverRgbRows(
        sink, layout.Width, layout.Height, layout.RowBytes(),
        [&](int y) { return raster + rowBytes * static_cast<std::uint64_t>(y); },
        [&](int y, int count) {
            stream.Release(start + rowBytes * static_cast<std::uint64_t>(y),
                           start + rowBytes * static_cast<std::uint64_t>(y + count));
        });
    stream.SetPosition(position + static_cast<std::int64_t>(rasterBytes));
    return true;
}

// Grey and RGB(A) samples as stored, for a sink that wants the deep rows: grey as R = G = B.
void DeepSamples(const PnmHeader& h, const std::uint16_t* s, int width, std::uint16_t* out) {
    const bool grey = h.tuple != PnmTuple::Rgb;
    const int depth = h.depth;
    for (int x = 0; x < width; ++x, s += depth) {
        *out++ = s[0];
        *out++ = grey ? s[0] : s[1];
        *out++ = grey ? s[0] : s[2];
        if (h.alpha) *out++ = s[depth - 1];
    }
}

void ReadSamples(TStream& stream, const PnmHeader& h, const TPictureLayout& layout,
                 TPictureSink& sink) {
    if (ReadMappedRgb(stream, h, layout, sink)) return;
    const auto perRow = static_cast<std::size_t>(layout.Width) * static_cast<std::size_t>(h.depth);
    const bool wide = h.maxval > 255;
    std::vector<std::uint16_t> samples(perRow);
    std::vector<std::uint8_t> raw(h.plain ? 0 : perRow * (wide ? 2 : 1));
    PlainSamples plain(stream, h.maxval);
    const PnmRows rows(h, layout);
    // Raw RGB(A) of maxval 255 is read straight into the bitmap's row and converted there.
    const bool inRow =
        !h.plain && h.maxval == 255 && h.tuple == PnmTuple::Rgb && h.depth == (h.alpha ? 4 : 3);
    const int bandRows = std::min(layout.Height, kBandRows);
    RowBand band(sink, layout.RowBytes(), bandRows);
    DeepBand deep(sink, layout, bandRows);
    for (int y = 0; y < layout.Height; y += bandRows) {
        band.Start(y, std::min(bandRows, layout.Height - y));
        for (int i = 0; i < band.Count(); ++i) {
            if (h.plain) {
                for (std::size_t k = 0; k < perRow; ++k) {
                    samples[k] =
                        static_cast<std::uint16_t>(plain.Next(h.kind == 1, y + i, layout.Height));
                }
                // PBM's 1 is black: the palette says so, the indices stay as written.
            } else {
                std::uint8_t* const read = inRow ? band.Row(i) : raw.data();
                if (ReadUpTo(stream, read, raw.size()) != raw.size()) {
                    EndsEarly(y + i, layout.Height);
                }
                if (ConvertDirect(h, read, layout.Width, band.Row(i))) continue;
                for (std::size_t k = 0; k < perRow; ++k) {
                    const std::uint32_t v =
                        wide ? (std::uint32_t{raw[2 * k]} << 8) | raw[2 * k + 1] : raw[k];
                    if (v > h.maxval) AboveMaxval(v, h.maxval);
                    samples[k] = static_cast<std::uint16_t>(v);
                }
            }
            rows.Convert(samples.data(), band.Row(i));
            if (deep.Active()) DeepSamples(h, samples.data(), layout.Width, deep.Row(i));
        }
        deep.Deliver(y, band.Count());
        band.Deliver();
    }
}

}  // namespace

void DecodePnm(TStream& stream, TPictureSink& sink, const TImageLimits& limits) {
    const PnmHeader first = ReadPnmHeader(stream);
    if (first.width == 0 || first.height == 0) {
        throw EInvalidGraphic("the PNM header declares " + std::to_string(first.width) + "x" +
                              std::to_string(first.height) + " pixels, an empty picture");
    }
    const ImageCount count = CountImages(stream, first);
    PnmHeader h = first;
    if (limits.Frame > 0) {
        // A later picture: the rasters before it skipped, as they were counted.
        if (limits.Frame >= count.images) {
            throw EInvalidGraphic("the file has " + std::to_string(count.images) +
                                      (count.images == 1 ? " frame" : " frames") +
                                      ", not a frame " + std::to_string(limits.Frame + 1),
                                  TFailureKind::Unsupported);
        }
        const std::int64_t size = stream.Size();
        for (int i = 0; i < limits.Frame; ++i) {
            bool cut = false;
            if (!NextHeader(stream, stream.Position(), size, h, cut)) {
                throw EInvalidGraphic("the PNM file changed while it was read");
            }
        }
    }
    TPictureLayout layout;
    const bool bitmap = h.tuple == PnmTuple::BlackAndWhite && !h.alpha;
    layout.Format = bitmap ? pf1bit : h.alpha ? pf32bit : pf24bit;
    if (h.width == 0 || h.height == 0) {
        throw EInvalidGraphic("the PNM header declares " + std::to_string(h.width) + "x" +
                              std::to_string(h.height) + " pixels, an empty picture");
    }
    CheckPictureSize(kPnm, h.width, h.height, BitsPerPixel(layout.Format), limits);
    CheckDataCanHold(kPnm, h.width, h.height, MinimumBytes(h), stream);
    layout.Width = static_cast<int>(h.width);
    layout.Height = static_cast<int>(h.height);
    if (bitmap) {
        const TPaletteEntry black{0, 0, 0, 0};
        const TPaletteEntry white{255, 255, 255, 0};
        // PBM's 1 is black; PAM's BLACKANDWHITE 1 is white.
        layout.Palette = h.kind == 7 ? std::vector{black, white} : std::vector{white, black};
        layout.ColorsUsed = 2;
    }

    TPictureFacts facts;
    facts.Format = kPnm;
    facts.Width = layout.Width;
    facts.Height = layout.Height;
    facts.Alpha = h.alpha;
    facts.BitsPerSample = BitLength(h.maxval);
    switch (h.tuple) {
        case PnmTuple::BlackAndWhite:
        case PnmTuple::Grey:
            facts.ColorType = h.alpha ? TColorType::GreyAlpha : TColorType::Grey;
            break;
        case PnmTuple::Rgb:
            facts.ColorType = h.alpha ? TColorType::RgbAlpha : TColorType::Rgb;
            break;
        case PnmTuple::Cmyk:
            facts.ColorType = TColorType::Cmyk;
            break;
    }
    facts.Frames = count.images;
    if (h.kind != 4 && h.tuple != PnmTuple::Cmyk) {
        OfferDeepRows(sink, layout, facts.BitsPerSample, h.alpha,
                      std::min(layout.Height, kBandRows));
    }
    sink.Begin(facts, layout);
    if (h.kind == 4) {
        ReadPackedBitmap(stream, layout, sink);
    } else {
        ReadSamples(stream, h, layout, sink);
    }
    if (count.warning) sink.Warning(*count.warning);
    sink.End();
}

}  // namespace vcl
