#include "codecs/png_inflate.h"

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <climits>

#include "codecs/png_chunks.h"
#include "vcl/exception.h"

namespace vcl {
namespace {

constexpr std::uint32_t kIdat = PngChunkType("IDAT");

[[noreturn]] void IdatCrcMismatch() {
    throw EInvalidGraphic("CRC error: an IDAT chunk's checksum does not match its data");
}

// Moves `reader` to the data of the next IDAT chunk with data once the current one is used up,
// checking the CRC of the one left. False when the next chunk is not an IDAT chunk; the reader
// is then before that chunk's header.
bool NextIdatData(PngChunkReader& reader) {
    while (reader.Left() == 0) {
        if (reader.InChunk() && !reader.FinishChunk()) IdatCrcMismatch();
        const PngChunkHeader header = reader.NextChunk();
        if (!header.valid) throw EInvalidGraphic("a PNG chunk header is damaged");
        if (header.type != kIdat) {
            reader.UnreadChunkHeader();
            return false;
        }
    }
    return true;
}

}  // namespace

ZlibHeader ParseZlibHeader(std::uint8_t cmf, std::uint8_t flg) noexcept {
    ZlibHeader header;
    header.windowBits = (cmf >> 4) + 8;
    header.valid =
        (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0 && (flg & 0x20) == 0;
    return header;
}

// ---------------------------------------------------------------------------------------------

// igzip keeps its window between calls at some cost per call, so data of small IDAT chunks is
// gathered into pieces of this size first; larger pieces are read in place.
constexpr std::size_t kGatherBytes = 16384;

struct FastIdatInflater::State {
    inflate_state inflate{};
    bool inPlace = false;   // the input is the reader's own buffer, consumed as igzip reads
    bool lastIdat = false;  // a chunk other than IDAT follows the data read so far
    std::uint8_t scratch[4096];
    std::uint8_t gathered[kGatherBytes];
};

FastIdatInflater::FastIdatInflater(PngChunkReader& reader)
    : reader_(reader), state_(std::make_unique<State>()) {
    isal_inflate_init(&state_->inflate);
    state_->inflate.crc_flag = ISAL_ZLIB_NO_HDR_VER;  // deflate data, then the Adler-32 checked
}

FastIdatInflater::~FastIdatInflater() = default;

bool FastIdatInflater::Pull() {
    State& st = *state_;
    if (st.lastIdat || !NextIdatData(reader_)) {
        st.lastIdat = true;
        return false;
    }
    const auto piece = reader_.Peek(SIZE_MAX);
    if (piece.size() >= kGatherBytes) {
        st.inPlace = true;
        st.inflate.next_in = const_cast<std::uint8_t*>(piece.data());
        st.inflate.avail_in = static_cast<std::uint32_t>(piece.size());
        return true;
    }
    std::size_t count = 0;
    while (count < kGatherBytes) {
        const std::size_t part = std::min<std::size_t>(kGatherBytes - count, reader_.Left());
        reader_.Read(st.gathered + count, part);
        count += part;
        if (count < kGatherBytes && !NextIdatData(reader_)) {
            st.lastIdat = true;
            break;
        }
    }
    st.inPlace = false;
    st.inflate.next_in = st.gathered;
    st.inflate.avail_in = static_cast<std::uint32_t>(count);
    return true;
}

void FastIdatInflater::Consumed(std::uint32_t given) {
    if (state_->inPlace) reader_.Consume(given - state_->inflate.avail_in);
}

bool FastIdatInflater::Inflate(std::uint8_t* target, std::size_t count) {
    inflate_state& s = state_->inflate;
    while (count > 0) {
        if (s.block_state == ISAL_BLOCK_FINISH) return false;  // the stream ended first
        if (s.avail_in == 0 && !Pull()) return false;
        const auto room = static_cast<std::uint32_t>(std::min<std::size_t>(count, 1u << 30));
        s.next_out = target;
        s.avail_out = room;
        const std::uint32_t given = s.avail_in;
        const int result = isal_inflate(&s);
        Consumed(given);
        target += room - s.avail_out;
        count -= room - s.avail_out;
        if (result != ISAL_DECOMP_OK) return false;
    }
    return true;
}

FastIdatInflater::Tail FastIdatInflater::Finish() {
    inflate_state& s = state_->inflate;
    Tail tail;
    while (s.block_state != ISAL_BLOCK_FINISH) {
        if (s.avail_in == 0 && !Pull()) return tail;
        s.next_out = state_->scratch;
        s.avail_out = sizeof state_->scratch;
        const std::uint32_t given = s.avail_in;
        const int result = isal_inflate(&s);
        Consumed(given);
        tail.extraBytes += sizeof state_->scratch - s.avail_out;
        if (result != ISAL_DECOMP_OK) return tail;
    }
    tail.extraCompressed = s.avail_in > 0 || reader_.Left() > 0;
    s.avail_in = 0;
    if (reader_.InChunk() && !reader_.FinishChunk()) IdatCrcMismatch();
    tail.clean = true;
    return tail;
}

// ---------------------------------------------------------------------------------------------

namespace {
// libpng's sizes: IDAT data is read 8 KiB at a time, the end checked through 1 KiB.
constexpr std::size_t kPieceBytes = 8192;
constexpr std::size_t kCheckBytes = 1024;
}  // namespace

struct ExactIdatInflater::State {
    z_stream zlib{};
    bool open = false;
    bool first = true;  // no byte of the stream seen yet
    bool ended = false;
    std::vector<std::string> warnings;
    std::uint8_t piece[kPieceBytes];
    std::uint8_t check[kCheckBytes];

    ~State() {
        if (open) inflateEnd(&zlib);
    }

    // libpng's call of inflate: it refuses a window above 32 KiB itself first.
    int Inflate() {
        if (first && zlib.avail_in > 0) {
            if ((*zlib.next_in >> 4) > 7) {
                zlib.msg = const_cast<char*>("invalid window size");
                return Z_DATA_ERROR;
            }
            first = false;
        }
        return inflate(&zlib, Z_NO_FLUSH);
    }

    std::string Message(int result) const {
        if (zlib.msg) return std::string("damaged compressed data in the PNG file: ") + zlib.msg;
        return "damaged compressed data in the PNG file (zlib error " + std::to_string(result) +
               ")";
    }
};

ExactIdatInflater::ExactIdatInflater(PngChunkReader& reader)
    : reader_(reader), state_(std::make_unique<State>()) {
    // Window bits 0: the window the stream's header declares, as libpng asks.
    if (inflateInit2(&state_->zlib, 0) != Z_OK) {
        throw EOutOfMemory("not enough memory to inflate a PNG picture");
    }
    state_->open = true;
}

ExactIdatInflater::~ExactIdatInflater() = default;

void ExactIdatInflater::NextPiece() {
    if (!NextIdatData(reader_)) {
        throw EInvalidGraphic("the PNG file's picture data ends before the picture is complete",
                              TFailureKind::Truncated);
    }
    const std::size_t count = std::min<std::size_t>(kPieceBytes, reader_.Left());
    reader_.Read(state_->piece, count);
    state_->zlib.next_in = state_->piece;
    state_->zlib.avail_in = static_cast<uInt>(count);
}

void ExactIdatInflater::ReadRow(std::uint8_t* target, std::size_t count) {
    State& st = *state_;
    z_stream& z = st.zlib;
    if (st.ended) {
        throw EInvalidGraphic("the PNG file's picture data ends before the picture is complete",
                              TFailureKind::Truncated);
    }
    z.next_out = target;
    std::size_t left = count;
    do {
        if (z.avail_in == 0) NextPiece();
        const auto room = static_cast<uInt>(std::min<std::size_t>(left, UINT_MAX));
        z.avail_out = room;
        left -= room;
        const int result = st.Inflate();
        left += z.avail_out;
        z.avail_out = 0;
        if (result == Z_STREAM_END) {
            st.ended = true;
            if (z.avail_in > 0 || reader_.Left() > 0) {
                st.warnings.emplace_back("the PNG file has data after the end of its picture data");
            }
            break;
        }
        if (result != Z_OK) throw EInvalidGraphic(st.Message(result));
    } while (left > 0);
    if (left > 0) {
        throw EInvalidGraphic("the PNG file's picture data ends before the picture is complete",
                              TFailureKind::Truncated);
    }
}

void ExactIdatInflater::Finish(std::vector<std::string>& warnings) {
    State& st = *state_;
    z_stream& z = st.zlib;
    if (!st.ended) {
        // libpng reads on while the stream yields bytes, and stops without a word at the first
        // call that yields none; a fault met here is forgiven.
        std::size_t extra = 0;
        bool faulty = false;
        do {
            if (z.avail_in == 0) NextPiece();
            z.next_out = st.check;
            z.avail_out = kCheckBytes;
            const int result = st.Inflate();
            extra += kCheckBytes - z.avail_out;
            z.avail_out = 0;
            if (result == Z_STREAM_END) {
                st.ended = true;
                if (z.avail_in > 0 || reader_.Left() > 0) {
                    st.warnings.emplace_back(
                        "the PNG file has data after the end of its picture data");
                }
                break;
            }
            if (result != Z_OK) {
                st.warnings.push_back(st.Message(result) + " after the picture's last row");
                faulty = true;
                break;
            }
        } while (extra > 0);
        if (!faulty && extra > 0) {
            st.warnings.emplace_back("the PNG picture data holds more than the picture");
        }
        st.ended = true;
    }
    z.avail_in = 0;
    if (reader_.InChunk() && !reader_.FinishChunk()) IdatCrcMismatch();
    warnings.insert(warnings.end(), st.warnings.begin(), st.warnings.end());
    st.warnings.clear();
}

}  // namespace vcl
