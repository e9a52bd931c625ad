/*
 * Pulls bytes from a stream into one buffer and hands them out as chunk headers, chunk data and
 * checksums. NextChunk or EnterChunk opens a chunk, data passes through Peek and Consume, which
 * keep the running CRC and the count of bytes left, and FinishChunk closes it. Fill alone reads
 * the stream, so the stream usually stands ahead of Offset() until GiveBackReadAhead rewinds it.
 */
#include "codecs/png_chunks.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>

#include "codecs/decoder_support.h"
#include "vcl/exception.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

// Large enough that a 12-megapixel picture's IDAT data comes in a few dozen reads.
constexpr std::size_t kBufferBytes = std::size_t{256} << 10;

[[noreturn]] void EndsEarly() {
    throw EInvalidGraphic("the file ends before the picture is complete", TFailureKind::Truncated);
}

std::uint32_t Crc(std::uint32_t crc, const void* data, std::size_t count) {
    return static_cast<std::uint32_t>(libdeflate_crc32(crc, data, count));
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

bool IsLetter(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

PngChunkReader::PngChunkReader(TStream& stream) : stream_(stream), base_(stream.Position()) {
    // A small file needs no large buffer; one of unknown size gets the full one.
    const std::uint64_t left = BytesLeft(stream).value_or(kBufferBytes);
    // The floor of 64 keeps the buffer usable when nothing is left, and larger than an eight-byte
    // chunk header.
    buffer_.resize(static_cast<std::size_t>(std::clamp<std::uint64_t>(left, 64, kBufferBytes)));
}

// Makes at least `atLeast` unread bytes contiguous at at_. It may move or reallocate the buffer,
// so a span from Peek does not outlive it.
void PngChunkReader::Fill(std::size_t atLeast) {
    if (Available() >= atLeast) return;
    // Keep the unread bytes, move them to the front, then read after them.
    const std::size_t keep = Available();
    if (at_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + at_, keep);
        // base_ grows by what at_ loses, so Offset() stays the same: with at_ 100 and end_ 160, 60
        // bytes move and base_ rises by 100.
        base_ += static_cast<std::int64_t>(at_);
        at_ = 0;
        end_ = keep;
    }
    if (buffer_.size() < atLeast) buffer_.resize(atLeast);
    end_ += ReadUpTo(stream_, buffer_.data() + end_, buffer_.size() - end_);
    // A short read is an error only if the request itself cannot be met; near the file's end the
    // buffer is normally part full.
    if (Available() < atLeast) EndsEarly();
}

void PngChunkReader::ReadRaw(void* target, std::size_t count) {
    Fill(count);
    std::memcpy(target, buffer_.data() + at_, count);
    at_ += count;
}

PngChunkHeader PngChunkReader::NextChunk() {
    std::uint8_t bytes[8];
    ReadRaw(bytes, sizeof bytes);
    PngChunkHeader header;
    header.length = BigEndian32(bytes);
    header.type = BigEndian32(bytes + 4);
    header.valid = header.length <= 0x7FFFFFFFu && IsLetter(bytes[4]) && IsLetter(bytes[5]) &&
                   IsLetter(bytes[6]) && IsLetter(bytes[7]);
    type_ = header.type;
    // An invalid header leaves no data to read, so its length is never acted on.
    left_ = header.valid ? header.length : 0;
    // A PNG CRC covers the type and the data, not the length.
    crc_ = Crc(0, bytes + 4, 4);
    inChunk_ = true;
    return header;
}

// Works only directly after NextChunk: any later read may refill the buffer and move those bytes.
void PngChunkReader::UnreadChunkHeader() noexcept {
    // The header's eight bytes are still in the buffer, just before at_.
    at_ -= 8;
    left_ = 0;
    inChunk_ = false;
}

void PngChunkReader::EnterChunk(std::uint32_t type, std::uint32_t left) {
    const std::uint8_t name[4] = {
        static_cast<std::uint8_t>(type >> 24), static_cast<std::uint8_t>(type >> 16),
        static_cast<std::uint8_t>(type >> 8), static_cast<std::uint8_t>(type)};
    type_ = type;
    left_ = left;
    crc_ = Crc(0, name, 4);
    inChunk_ = true;
}

// `count` beyond Left() would never finish, as Peek then returns nothing.
void PngChunkReader::Read(void* target, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(target);
    while (count > 0) {
        const std::span<const std::uint8_t> piece = Peek(count);
        std::memcpy(out, piece.data(), piece.size());
        Consume(piece.size());
        out += piece.size();
        count -= piece.size();
    }
}

std::span<const std::uint8_t> PngChunkReader::Peek(std::size_t most) {
    most = std::min<std::size_t>(most, left_);
    if (most == 0) return {};
    // Refills only when empty, so a piece can be shorter than asked and callers loop.
    if (Available() == 0) Fill(1);
    return {buffer_.data() + at_, std::min(most, Available())};
}

void PngChunkReader::Consume(std::size_t count) {
    // Must come before at_ moves, while it still points at the bytes being consumed.
    crc_ = Crc(crc_, buffer_.data() + at_, count);
    at_ += count;
    left_ -= static_cast<std::uint32_t>(count);
}

void PngChunkReader::Skip(std::size_t count) {
    while (count > 0) {
        const std::size_t piece = Peek(count).size();
        Consume(piece);
        count -= piece;
    }
}

bool PngChunkReader::FinishChunk() {
    // Skipped data still goes through the CRC; the stored value, read raw, does not.
    Skip(left_);
    std::uint8_t stored[4];
    ReadRaw(stored, sizeof stored);
    inChunk_ = false;
    return BigEndian32(stored) == crc_;
}

void PngChunkReader::GiveBackReadAhead() {
    // Taken before the reset below, which changes it. The chunk state stays, so reading can go on
    // mid-chunk.
    const std::int64_t offset = Offset();
    stream_.SetPosition(offset);
    base_ = offset;
    at_ = 0;
    end_ = 0;
}

}  // namespace vcl
