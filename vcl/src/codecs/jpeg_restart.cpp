// A restart marker resets the entropy decoder and the DC predictions, so the segments of a scan
// between markers decode on their own. A band of MCU rows that starts and ends at a marker is
// decoded from a JPEG stream made of the file's header (its frame height set to the band's),
// the band's segments (their markers renumbered from RST0) and an end marker, through the
// one-thread decoder, so that the rows are its rows. Chroma stored at half height is upsampled
// from the rows above and below, so such a band is decoded with a unit of rows more on each side,
// which are dropped.
#include "codecs/jpeg_restart.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "codecs/decoder_support.h"
#include "codecs/decoders.h"
#include "codecs/parallel_bands.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

// Bands of about this many pixel rows; four times as many where a band decodes a unit of rows on
// each side besides, so that those cost less.
constexpr int kBandPixelRows = 64;
// Entropy-coded data shorter than this is searched for markers on one thread.
constexpr std::size_t kSearchedAlone = std::size_t{1} << 20;
// A mapped file's pages are given back a few MiB at a time: each release changes every thread's
// view of the mapping.
constexpr std::size_t kReleaseStep = std::size_t{4} << 20;
// What libjpeg holds for a decompressor beside the stream: a few MCU rows of samples.
constexpr std::uint64_t kDecoderRowsPerMcuRow = 4;

struct Scan {
    std::size_t sofHeight = 0;          // where the frame's height is, in the header
    std::size_t headerEnd = 0;          // the first byte of the entropy-coded data
    std::vector<std::size_t> restarts;  // each restart marker's 0xFF
    std::size_t end = 0;                // the end marker's 0xFF
    int width = 0;
    int height = 0;
    int mcuHeight = 8;
    std::int64_t mcusPerRow = 0;
    std::int64_t mcuRows = 0;
    std::int64_t interval = 0;  // MCUs between markers
    std::int64_t period = 1;    // MCU rows from one row that starts a segment to the next
    bool context = false;       // chroma upsampled from the rows around
};

int Word(std::span<const std::uint8_t> b, std::size_t at) {
    return (b[at] << 8) | b[at + 1];
}

// The 0xFF before each marker in the entropy-coded data from `from` on: a byte after a 0xFF that
// is neither a stuffed 0 nor another 0xFF, which needs no state to tell, so that large data is
// searched in parts on `threads` threads.
void FindMarkersIn(std::span<const std::uint8_t> b, std::size_t from, std::size_t to,
                   std::vector<std::size_t>& out) {
    while (from < to) {
        const void* found = std::memchr(b.data() + from, 0xFF, to - from);
        if (found == nullptr) return;
        const auto at =
            static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - b.data());
        if (at + 1 < b.size() && b[at + 1] != 0x00 && b[at + 1] != 0xFF) out.push_back(at);
        from = at + 1;
    }
}

std::vector<std::size_t> FindMarkers(std::span<const std::uint8_t> b, std::size_t from,
                                     int threads) {
    const std::size_t bytes = b.size() - from;
    const std::size_t parts =
        bytes < kSearchedAlone ? 1 : static_cast<std::size_t>(std::clamp(threads, 1, 64));
    std::vector<std::vector<std::size_t>> found(parts);
    const auto search = [&](std::size_t part) {
        FindMarkersIn(b, from + bytes * part / parts, from + bytes * (part + 1) / parts,
                      found[part]);
    };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t part = 1; part < parts; ++part) {
            try {
                helpers.emplace_back(search, part);
            } catch (const std::system_error&) {
                search(part);  // refused: searched here
            }
        }
        search(0);
    }
    std::vector<std::size_t> all;
    for (const auto& part : found) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The frame and the one scan of a baseline or extended sequential Huffman-coded file with a
// restart interval, its markers found and counted; nullopt for any other file.
std::optional<Scan> ReadScan(std::span<const std::uint8_t> b, int threads,
                             std::uint64_t splitPixels) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
    Scan scan;
    std::size_t pos = 2;
    int components = 0;
    int hMax = 1;
    int vMax = 1;
    std::vector<int> vertical;
    for (;;) {
        if (pos >= b.size() || b[pos] != 0xFF) return std::nullopt;
        while (pos < b.size() && b[pos] == 0xFF) ++pos;
        if (pos + 3 > b.size()) return std::nullopt;
        const int marker = b[pos++];
        const int length = Word(b, pos);
        if (length < 2 || pos + static_cast<std::size_t>(length) > b.size()) return std::nullopt;
        const std::size_t seg = pos + 2;
        const auto segBytes = static_cast<std::size_t>(length - 2);
        if (marker == 0xC0 || marker == 0xC1) {
            if (components != 0 || segBytes < 6 || b[seg] != 8) return std::nullopt;
            scan.sofHeight = seg + 1;
            scan.height = Word(b, seg + 1);
            scan.width = Word(b, seg + 3);
            components = b[seg + 5];
            if (components < 1 || components > 4 ||
                segBytes < 6 + 3 * static_cast<std::size_t>(components)) {
                return std::nullopt;
            }
            for (int c = 0; c < components; ++c) {
                const int sampling = b[seg + 7 + 3 * static_cast<std::size_t>(c)];
                const int h = sampling >> 4;
                const int v = sampling & 15;
                if (h < 1 || h > 4 || v < 1 || v > 4) return std::nullopt;
                hMax = std::max(hMax, h);
                vMax = std::max(vMax, v);
                vertical.push_back(v);
            }
        } else if (marker == 0xDD) {
            if (segBytes < 2) return std::nullopt;
            scan.interval = Word(b, seg);
        } else if (marker == 0xDA) {
            if (components == 0 || segBytes < 1 || b[seg] != components) return std::nullopt;
            scan.headerEnd = pos + static_cast<std::size_t>(length);
            break;
        } else if ((marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xCC) ||
                   marker == 0xD8 || marker == 0xD9 || marker == 0xDC ||
                   (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            return std::nullopt;  // progressive, lossless or arithmetic coding, or no header
        }
        pos += static_cast<std::size_t>(length);
    }
    if (scan.interval <= 0 || scan.width <= 0 || scan.height <= 0) return std::nullopt;
    if (static_cast<std::uint64_t>(scan.width) * static_cast<std::uint64_t>(scan.height) <
        splitPixels) {
        return std::nullopt;  // before the search for the markers, which reads every byte
    }

    // The markers, each numbered as it should be; the data must end at the end marker.
    const std::vector<std::size_t> markers = FindMarkers(b, scan.headerEnd, threads);
    bool ended = false;
    for (const std::size_t at : markers) {
        const int marker = b[at + 1];
        if (marker >= 0xD0 && marker <= 0xD7) {
            if (static_cast<std::size_t>(marker - 0xD0) != scan.restarts.size() % 8) {
                return std::nullopt;
            }
            scan.restarts.push_back(at);
        } else if (marker == 0xD9) {
            scan.end = at;
            ended = true;
            break;
        } else {
            return std::nullopt;
        }
    }
    if (!ended) return std::nullopt;

    const int mcuWidth = components == 1 ? 8 : 8 * hMax;
    scan.mcuHeight = components == 1 ? 8 : 8 * vMax;
    scan.context = components > 1 && std::any_of(vertical.begin(), vertical.end(),
                                                 [vMax](int v) { return v < vMax; });
    scan.mcusPerRow = (scan.width + mcuWidth - 1) / mcuWidth;
    scan.mcuRows = (scan.height + scan.mcuHeight - 1) / scan.mcuHeight;
    const std::int64_t segments =
        (scan.mcusPerRow * scan.mcuRows + scan.interval - 1) / scan.interval;
    if (static_cast<std::int64_t>(scan.restarts.size()) != segments - 1) return std::nullopt;
    scan.period = scan.interval / std::gcd(scan.interval, scan.mcusPerRow);
    return scan;
}

// The MCU rows a band decodes: its own and, with context, a period on each side.
struct Span {
    std::int64_t first = 0;
    std::int64_t last = 0;  // past the end
};

Span Decoded(const Scan& scan, std::int64_t bandMcuRows, int band) {
    Span s{band * bandMcuRows, std::min(scan.mcuRows, (band + 1) * bandMcuRows)};
    if (scan.context) {
        s.first = std::max<std::int64_t>(0, s.first - scan.period);
        s.last = std::min(scan.mcuRows, s.last + scan.period);
    }
    return s;
}

// The segments a band's MCU rows take, [first, last), and their bytes in the file.
struct Segments {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::size_t from = 0;
    std::size_t to = 0;
};

Segments SegmentsOf(const Scan& scan, const Span& rows) {
    const auto markers = static_cast<std::int64_t>(scan.restarts.size());
    Segments s;
    s.first = rows.first * scan.mcusPerRow / scan.interval;
    s.last = rows.last == scan.mcuRows ? markers + 1 : rows.last * scan.mcusPerRow / scan.interval;
    s.from =
        s.first == 0 ? scan.headerEnd : scan.restarts[static_cast<std::size_t>(s.first - 1)] + 2;
    s.to = s.last > markers ? scan.end : scan.restarts[static_cast<std::size_t>(s.last - 1)];
    return s;
}

std::size_t StreamBytes(const Scan& scan, const Span& rows) {
    const Segments s = SegmentsOf(scan, rows);
    return scan.headerEnd + (s.to - s.from) + 2;
}

// The stream of a band's MCU rows: the header with their height, their segments renumbered,
// and an end marker.
void MakeStream(std::span<const std::uint8_t> b, const Scan& scan, const Span& rows,
                std::vector<std::uint8_t>& out) {
    const Segments s = SegmentsOf(scan, rows);
    out.assign(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(scan.headerEnd));
    const std::int64_t height = std::min<std::int64_t>(rows.last * scan.mcuHeight, scan.height) -
                                rows.first * scan.mcuHeight;
    out[scan.sofHeight] = static_cast<std::uint8_t>(height >> 8);
    out[scan.sofHeight + 1] = static_cast<std::uint8_t>(height & 0xFF);
    const std::size_t data = out.size();
    out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(s.from),
               b.begin() + static_cast<std::ptrdiff_t>(s.to));
    for (std::int64_t k = s.first; k + 1 < s.last; ++k) {
        out[data + scan.restarts[static_cast<std::size_t>(k)] + 1 - s.from] =
            static_cast<std::uint8_t>(0xD0 + ((k - s.first) & 7));
    }
    out.push_back(0xFF);
    out.push_back(0xD9);
}

// The picture's facts and layout as the one-thread decoder tells them, its header read only.
class HeaderSink final : public TPictureSink {
  public:
    struct Read {};
    void Begin(const TPictureFacts& facts, const TPictureLayout& layout) override {
        facts_ = facts;
        layout_ = layout;
        throw Read{};
    }
    void Rows(int, int, const std::uint8_t*, std::ptrdiff_t) override {}
    TPictureFacts facts_;
    TPictureLayout layout_;
};

// A band's rows from the decoding of its stream, whose row 0 is picture row `top`.
class BandSink final : public TPictureSink {
  public:
    BandSink(const BandRows& rows, int top, int height, const TPictureLayout& layout)
        : rows_(rows), top_(top), height_(height), layout_(layout) {}

    void Begin(const TPictureFacts&, const TPictureLayout& layout) override {
        if (layout.Width != layout_.Width || layout.Height != height_ ||
            layout.Format != layout_.Format) {
            throw EInvalidGraphic("a band of the JPEG picture decodes to another shape");
        }
    }
    std::uint8_t* RowTarget(int y) override {
        const int at = top_ + y - rows_.y;
        return at >= 0 && at < rows_.count ? rows_.Row(at) : nullptr;
    }
    void Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) override {
        for (int i = 0; i < count; ++i) {
            const int at = top_ + y + i - rows_.y;
            if (at < 0 || at >= rows_.count) continue;
            const std::uint8_t* from = first + stride * i;
            if (from != rows_.Row(at)) std::memcpy(rows_.Row(at), from, layout_.RowBytes());
        }
    }
    void End() override { complete_ = true; }
    void Warning(const std::string& reason) override { warnings_.push_back(reason); }

    bool Complete() const noexcept { return complete_; }
    std::vector<std::string> TakeWarnings() { return std::move(warnings_); }

  private:
    BandRows rows_;
    int top_;
    int height_;
    const TPictureLayout& layout_;
    std::vector<std::string> warnings_;
    bool complete_ = false;
};

}  // namespace

bool DecodeJpegRestarts(TStream& stream, TPictureSink& sink, const TImageLimits& limits) {
    if (limits.Threads < 2) return false;
    const std::span<const std::uint8_t> all = stream.Contents();
    const std::int64_t position = stream.Position();
    if (position < 0 || static_cast<std::uint64_t>(position) >= all.size()) return false;
    const std::span<const std::uint8_t> bytes = all.subspan(static_cast<std::size_t>(position));
    const std::optional<Scan> found = ReadScan(bytes, limits.Threads, limits.SplitPixels);
    if (!found) return false;
    const Scan& scan = *found;
    const std::int64_t units = std::max<std::int64_t>(
        1, ((scan.context ? 4 : 1) * kBandPixelRows + scan.period * scan.mcuHeight - 1) /
               (scan.period * scan.mcuHeight));
    const std::int64_t bandMcuRows = units * scan.period;
    const std::int64_t bands = (scan.mcuRows + bandMcuRows - 1) / bandMcuRows;
    if (bands < 2 || bandMcuRows * scan.mcuHeight > INT32_MAX / 2) return false;

    // The header as the one-thread decoder reads and checks it.
    HeaderSink header;
    try {
        TBytesStream head(bytes);
        TImageLimits one = limits;
        one.Threads = 1;
        DecodeJpeg(head, header, one);
        throw EInvalidGraphic("the JPEG decoder gave no picture");
    } catch (const HeaderSink::Read&) {
    }
    TPictureLayout layout = header.layout_;
    if (layout.Width != scan.width || layout.Height != scan.height) return false;

    ParallelBandsPlan plan;
    plan.height = layout.Height;
    plan.bandRows = static_cast<int>(bandMcuRows * scan.mcuHeight);
    plan.rowBytes = layout.RowBytes();
    plan.threads = limits.Threads;
    plan.slots = limits.Threads + 2;
    std::size_t mostStream = 0;
    for (int band = 0; band < bands; ++band) {
        mostStream = std::max(mostStream, StreamBytes(scan, Decoded(scan, bandMcuRows, band)));
    }
    const std::uint64_t perThread =
        mostStream + SaturatingProduct({kDecoderRowsPerMcuRow,
                                        static_cast<std::uint64_t>(scan.mcuHeight), plan.rowBytes});
    layout.DecoderBytes =
        SaturatingProduct({perThread, static_cast<std::uint64_t>(limits.Threads) + 1}) +
        ParallelBandsBytes(plan);
    sink.Begin(header.facts_, layout);

    std::vector<std::vector<std::uint8_t>> streams(static_cast<std::size_t>(limits.Threads) + 1);
    std::vector<std::string> told;
    std::size_t released = 0;
    DecodeBandsInParallel(
        plan,
        [&](int thread, int, const BandRows& rows) {
            const Span decoded = Decoded(scan, bandMcuRows, rows.y / plan.bandRows);
            std::vector<std::uint8_t>& own = streams[static_cast<std::size_t>(thread)];
            MakeStream(bytes, scan, decoded, own);
            const auto top = static_cast<int>(decoded.first * scan.mcuHeight);
            const auto height = static_cast<int>(
                std::min<std::int64_t>(decoded.last * scan.mcuHeight, scan.height) - top);
            BandSink band(rows, top, height, layout);
            TBytesStream in(own);
            TImageLimits one = limits;
            one.Threads = 1;
            one.Frame = 0;
            DecodeJpeg(in, band, one);
            if (!band.Complete()) throw EInvalidGraphic("a band of the JPEG picture is not whole");
            return band.TakeWarnings();
        },
        [&](const BandRows& rows, const std::vector<std::string>& warnings) {
            for (const std::string& w : warnings) {
                if (std::find(told.begin(), told.end(), w) != told.end()) continue;
                told.push_back(w);
                sink.Warning(w);
            }
            sink.Rows(rows.y, rows.count, rows.first, rows.stride);
            // The data before the next band's is read: a mapped file's pages may go.
            const int next = rows.y / plan.bandRows + 1;
            const std::size_t until =
                next < bands ? SegmentsOf(scan, Decoded(scan, bandMcuRows, next)).from : scan.end;
            if (until >= released + kReleaseStep || next == bands) {
                const auto at = static_cast<std::uint64_t>(position);
                stream.Release(at + released, at + until);
                released = until;
            }
        });
    stream.SetPosition(position + static_cast<std::int64_t>(scan.end) + 2);
    sink.End();
    return true;
}

}  // namespace vcl
