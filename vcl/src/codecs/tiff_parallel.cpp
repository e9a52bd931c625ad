#include "codecs/tiff_parallel.h"

#include <tiffio.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>

#include "codecs/decoder_support.h"
#include "codecs/parallel_bands.h"
#include "codecs/tiff_file.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

// A strip larger than this is read row by row by the one-thread reader (its memory stays a
// band's); such a page is left to it.
constexpr std::uint64_t kMostStripBytes = std::uint64_t{4} << 20;
// Bands of strips of at least this many rows, as the one-thread reader's.
constexpr int kBandRows = 64;
// Below this many pieces there is nothing to share.
constexpr int kFewestPieces = 4;

// One thread's handle over the file and its buffers, made on its first piece.
struct Reader {
    std::optional<TBytesStream> stream;
    std::unique_ptr<TiffFile> file;
    std::vector<std::vector<std::uint8_t>> buffers;  // a strip or tile of each plane read
};

std::size_t BufferCount(const TiffStriles& s) {
    return s.planar ? s.planes.size() : 1;
}

std::size_t BufferBytes(const TiffStriles& s) {
    return s.tiled ? s.tileBytes : s.lineBytes * static_cast<std::size_t>(s.rowsPerStrip);
}

ParallelBandsPlan PlanOf(const TiffStriles& s) {
    ParallelBandsPlan plan;
    plan.height = s.height;
    plan.rowBytes = s.rowBytes;
    plan.pixelBytes = s.pixelBytes;
    plan.threads = s.threads;
    if (s.tiled) {
        plan.bandRows = s.tileLength;
        plan.piecesPerBand = (s.width + s.tileWidth - 1) / s.tileWidth;
    } else {
        const int strips = std::max(1, (kBandRows + s.rowsPerStrip - 1) / s.rowsPerStrip);
        plan.bandRows = strips * s.rowsPerStrip;
        plan.piecesPerBand = strips;
    }
    // Pieces enough in hand for every thread and as many again, so that none waits for the
    // slowest band before it.
    const int wanted = 2 * s.threads;
    plan.slots = std::max(4, (wanted + plan.piecesPerBand - 1) / plan.piecesPerBand + 2);
    return plan;
}

void Open(Reader& reader, const TiffStriles& s) {
    reader.stream.emplace(s.file);
    reader.file = std::make_unique<TiffFile>(*reader.stream, s.file.size(), s.maxAllocation);
    TIFF* tif = reader.file->Handle();
    if (s.frame > 0 && TIFFSetDirectory(tif, static_cast<tdir_t>(s.frame)) != 1) {
        reader.file->Fail("the TIFF file's page " + std::to_string(s.frame + 1) +
                          " cannot be read");
    }
    if (s.jpegRgb && TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) != 1) {
        reader.file->Fail("the TIFF file's JPEG data cannot be read as RGB");
    }
    reader.file->Forgive();
    // What the header made libtiff say, the first handle said already.
    reader.file->TakeWarnings();
    reader.buffers.assign(BufferCount(s), std::vector<std::uint8_t>(BufferBytes(s)));
}

// Throws for a piece whose JPEG data ended early; gives what libtiff warned of while decoding it.
std::vector<std::string> Finish(TiffFile& file) {
    if (file.SawPrematureEnd()) {
        throw EInvalidGraphic("the JPEG data of a TIFF strip or tile ends before its rows",
                              TFailureKind::Truncated);
    }
    return file.TakeWarnings();
}

TiffSampleRow SamplesAt(const TiffStriles& s, const Reader& reader, std::size_t at) {
    TiffSampleRow in;
    if (s.planar) {
        for (std::size_t p = 0; p < reader.buffers.size(); ++p)
            in.data[p] = reader.buffers[p].data() + at;
        return in;
    }
    in = s.interleaved;
    for (std::size_t c = 0; c < in.data.size(); ++c) in.data[c] = reader.buffers[0].data() + at;
    return in;
}

void ReadStrip(const TiffStriles& s, const TiffRowConverter& converter, Reader& reader, int piece,
               const BandRows& rows) {
    TiffFile& file = *reader.file;
    TIFF* tif = file.Handle();
    const int first = piece * s.rowsPerStrip;  // within the band
    if (first >= rows.count) return;           // the last band has fewer strips
    const int count = std::min(s.rowsPerStrip, rows.count - first);
    const auto y = static_cast<std::uint32_t>(rows.y + first);
    const auto wanted = static_cast<tmsize_t>(s.lineBytes * static_cast<std::size_t>(count));
    for (std::size_t p = 0; p < reader.buffers.size(); ++p) {
        const auto plane = static_cast<std::uint16_t>(s.planar ? s.planes[p] : 0);
        const std::uint32_t strip = TIFFComputeStrip(tif, y, plane);
        if (TIFFReadEncodedStrip(tif, strip, reader.buffers[p].data(), wanted) < wanted ||
            file.Failed()) {
            file.Fail("strip " + std::to_string(strip + 1) +
                      " of the TIFF picture cannot be decoded");
        }
    }
    for (int i = 0; i < count; ++i) {
        converter.Convert(SamplesAt(s, reader, s.lineBytes * static_cast<std::size_t>(i)), s.width,
                          rows.Row(first + i), 0);
    }
}

void ReadTile(const TiffStriles& s, const TiffRowConverter& converter, Reader& reader, int piece,
              const BandRows& rows) {
    TiffFile& file = *reader.file;
    TIFF* tif = file.Handle();
    const int x = piece * s.tileWidth;
    for (std::size_t p = 0; p < reader.buffers.size(); ++p) {
        const auto plane = static_cast<std::uint16_t>(s.planar ? s.planes[p] : 0);
        if (TIFFReadTile(tif, reader.buffers[p].data(), static_cast<std::uint32_t>(x),
                         static_cast<std::uint32_t>(rows.y), 0, plane) < 0 ||
            file.Failed()) {
            file.Fail("the tile at " + std::to_string(x) + "," + std::to_string(rows.y) +
                      " of the TIFF picture cannot be decoded");
        }
    }
    const int count = std::min(s.tileWidth, s.width - x);
    for (int i = 0; i < rows.count; ++i) {
        converter.Convert(SamplesAt(s, reader, s.tileRowBytes * static_cast<std::size_t>(i)), count,
                          rows.Row(i), x);
    }
}

// Bytes of the file that are read, given back in runs of adjacent striles: each release makes
// every thread's view of the mapping change, so they are made a few MiB at a time.
class Releaser {
  public:
    explicit Releaser(TStream& source) : source_(source) {}
    Releaser(const Releaser&) = delete;
    Releaser& operator=(const Releaser&) = delete;
    ~Releaser() { Flush(); }

    void Add(std::uint64_t begin, std::uint64_t end) noexcept {
        if (begin != end_) {
            Flush();
            begin_ = begin;
        }
        end_ = end;
        if (end_ - begin_ >= kReleaseStep) Flush();
    }
    void Flush() noexcept {
        if (end_ > begin_) source_.Release(begin_, end_);
        begin_ = end_;
    }

  private:
    static constexpr std::uint64_t kReleaseStep = std::uint64_t{4} << 20;
    TStream& source_;
    std::uint64_t begin_ = 0;
    std::uint64_t end_ = 0;
};

// The band's data is read: the memory its pages hold may go (a mapped file's pages would
// otherwise stay in the process as the threads pass over them). One releaser a plane.
void ReleaseBand(const TiffStriles& s, TiffFile& file, std::deque<Releaser>& planes,
                 const BandRows& rows) {
    TIFF* tif = file.Handle();
    const auto y = static_cast<std::uint32_t>(rows.y);
    const int across = s.tiled ? (s.width + s.tileWidth - 1) / s.tileWidth : 1;
    const int down = s.tiled ? 1 : (rows.count + s.rowsPerStrip - 1) / s.rowsPerStrip;
    for (std::size_t p = 0; p < planes.size(); ++p) {
        const auto plane = static_cast<std::uint16_t>(s.planar ? s.planes[p] : 0);
        for (int i = 0; i < across * down; ++i) {
            const std::uint32_t strile =
                s.tiled
                    ? TIFFComputeTile(tif, static_cast<std::uint32_t>(i * s.tileWidth), y, 0, plane)
                    : TIFFComputeStrip(tif, y + static_cast<std::uint32_t>(i * s.rowsPerStrip),
                                       plane);
            int error = 0;
            const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tif, strile, &error);
            const std::uint64_t bytes =
                error ? 0 : TIFFGetStrileByteCountWithErr(tif, strile, &error);
            if (error == 0 && bytes > 0) {
                planes[p].Add(s.fileStart + offset, s.fileStart + offset + bytes);
            }
        }
    }
}

}  // namespace

bool PlanTiffStriles(TiffFile& file, TiffStriles& s) {
    if (s.threads < 2 || s.width <= 0 || s.height <= 0) return false;
    TIFF* tif = file.Handle();
    if (s.planar && (s.planes.empty() || s.planes.size() > TiffSampleRow::kMaxChannels)) {
        return false;
    }
    if (s.tiled) {
        const tmsize_t tileBytes = TIFFTileSize(tif);
        const tmsize_t tileRowBytes = TIFFTileRowSize(tif);
        if (s.tileWidth <= 0 || s.tileLength <= 0 || tileBytes <= 0 || tileRowBytes <= 0 ||
            static_cast<std::uint64_t>(tileRowBytes) < s.leastTileRowBytes ||
            static_cast<std::uint64_t>(tileBytes) < static_cast<std::uint64_t>(tileRowBytes) *
                                                        static_cast<std::uint64_t>(s.tileLength)) {
            return false;  // the one-thread reader says what is wrong
        }
        s.tileBytes = static_cast<std::size_t>(tileBytes);
        s.tileRowBytes = static_cast<std::size_t>(tileRowBytes);
    } else {
        const tmsize_t lineBytes = TIFFScanlineSize(tif);
        if (s.rowsPerStrip <= 0 || lineBytes <= 0 ||
            static_cast<std::uint64_t>(lineBytes) < s.leastLineBytes ||
            static_cast<std::uint64_t>(lineBytes) * static_cast<std::uint64_t>(s.rowsPerStrip) >
                kMostStripBytes) {
            return false;
        }
        s.lineBytes = static_cast<std::size_t>(lineBytes);
    }
    const ParallelBandsPlan plan = PlanOf(s);
    const std::int64_t bands = (s.height + plan.bandRows - 1) / plan.bandRows;
    return bands * plan.piecesPerBand >= kFewestPieces && bands >= 2;
}

std::uint64_t TiffStrilesBytes(const TiffStriles& s) {
    const std::uint64_t buffers = SaturatingProduct(
        {static_cast<std::uint64_t>(s.threads) + 1, BufferCount(s), BufferBytes(s)});
    const std::uint64_t bands = ParallelBandsBytes(PlanOf(s));
    return buffers > UINT64_MAX - bands ? UINT64_MAX : buffers + bands;
}

void ReadTiffStriles(
    const TiffStriles& s, const TiffRowConverter& converter, TiffFile& file, TStream& source,
    const std::function<void(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride,
                             const std::vector<std::string>& warnings)>& deliver) {
    std::vector<Reader> readers(static_cast<std::size_t>(s.threads) + 1);
    std::deque<Releaser> releasers;
    for (std::size_t p = 0; p < BufferCount(s); ++p) releasers.emplace_back(source);
    DecodeBandsInParallel(
        PlanOf(s),
        [&](int thread, int piece, const BandRows& rows) {
            Reader& reader = readers[static_cast<std::size_t>(thread)];
            if (!reader.file) Open(reader, s);
            if (s.tiled) {
                ReadTile(s, converter, reader, piece, rows);
            } else {
                ReadStrip(s, converter, reader, piece, rows);
            }
            return Finish(*reader.file);
        },
        [&](const BandRows& rows, const std::vector<std::string>& warnings) {
            deliver(rows.y, rows.count, rows.first, rows.stride, warnings);
            ReleaseBand(s, file, releasers, rows);
        });
}

}  // namespace vcl
