#pragma once
// PngChunkReader: the chunk framing of a PNG file read from a stream through a buffer of its own:
// chunk headers with libpng's checks on names and lengths, chunk data with its CRC computed on
// the way, and the CRC compared at the chunk's end.
//
// A file that ends early raises EInvalidGraphic ("the file ends before the picture is
// complete"); failures of the stream itself pass through as they are.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vcl {

class TStream;

// A chunk type as the four bytes read big-endian ('IHDR' is 0x49484452).
constexpr std::uint32_t PngChunkType(const char (&name)[5]) noexcept {
    return (std::uint32_t{static_cast<std::uint8_t>(name[0])} << 24) |
           (std::uint32_t{static_cast<std::uint8_t>(name[1])} << 16) |
           (std::uint32_t{static_cast<std::uint8_t>(name[2])} << 8) |
           std::uint32_t{static_cast<std::uint8_t>(name[3])};
}

// Critical chunks have an upper-case first letter; a reader must understand them.
constexpr bool IsCriticalPngChunk(std::uint32_t type) noexcept {
    return (type & 0x20000000u) == 0;
}

// The frames an animated PNG declares in its acTL chunk's data (its first four bytes, big-endian),
// at least 1; 1 for data that is not an acTL chunk's eight bytes.
constexpr int PngAnimationFrames(std::span<const std::uint8_t> actl) noexcept {
    if (actl.size() != 8) return 1;
    const std::uint32_t frames = (std::uint32_t{actl[0]} << 24) | (std::uint32_t{actl[1]} << 16) |
                                 (std::uint32_t{actl[2]} << 8) | std::uint32_t{actl[3]};
    if (frames == 0) return 1;
    return frames > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(frames);
}

// The palette index a tRNS chunk of a palette picture marks transparent: the one entry of alpha 0
// when every other is 255 (as writers mark one transparent colour); nothing for translucent
// entries, several transparent ones, or none.
constexpr std::optional<int> PngTransparentIndex(std::span<const std::uint8_t> trns) noexcept {
    std::optional<int> index;
    for (std::size_t i = 0; i < trns.size(); ++i) {
        if (trns[i] == 255) continue;
        if (trns[i] != 0 || index) return std::nullopt;
        index = static_cast<int>(i);
    }
    return index;
}

struct PngChunkHeader {
    std::uint32_t length = 0;
    std::uint32_t type = 0;
    bool valid = true;  // false: a name byte is not a letter or the length exceeds 2^31 - 1
};

class PngChunkReader {
  public:
    // Reads from the stream's position on.
    explicit PngChunkReader(TStream& stream);
    PngChunkReader(const PngChunkReader&) = delete;
    PngChunkReader& operator=(const PngChunkReader&) = delete;

    // The position in the stream of the next byte this reader hands out.
    std::int64_t Offset() const noexcept { return base_ + static_cast<std::int64_t>(at_); }

    // Reads `count` bytes that are not part of any chunk (the signature).
    void ReadRaw(void* target, std::size_t count);

    // Reads the next chunk's length and type and starts its CRC. Call when the previous chunk
    // is finished.
    PngChunkHeader NextChunk();

    // Continues inside the data of a chunk whose header was read elsewhere, `left` bytes of data
    // to go from this reader's position on (the CRC then covers the type and those bytes only,
    // which is all of it when the reader starts at the chunk's first data byte).
    void EnterChunk(std::uint32_t type, std::uint32_t left);

    std::uint32_t ChunkType() const noexcept { return type_; }
    // Data bytes of the current chunk not read yet.
    std::uint32_t Left() const noexcept { return left_; }

    // Reads `count` <= Left() bytes of the current chunk's data.
    void Read(void* target, std::size_t count);
    // Up to `most` (at least 1 while Left() > 0) bytes of the current chunk's data, in place;
    // they count as read only after Consume.
    std::span<const std::uint8_t> Peek(std::size_t most);
    void Consume(std::size_t count);
    void Skip(std::size_t count);

    // Skips what is left of the chunk and reads its CRC: true when it matches.
    bool FinishChunk();
    // True from NextChunk or EnterChunk until FinishChunk.
    bool InChunk() const noexcept { return inChunk_; }
    // Takes back the header NextChunk has just read, to be read again by the next NextChunk.
    void UnreadChunkHeader() noexcept;

    // Puts the stream at Offset(), giving back what the buffer read ahead.
    void GiveBackReadAhead();

  private:
    void Fill(std::size_t atLeast);
    std::size_t Available() const noexcept { return end_ - at_; }

    TStream& stream_;
    std::vector<std::uint8_t> buffer_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    std::int64_t base_ = 0;  // stream position of buffer_[0]
    std::uint32_t type_ = 0;
    std::uint32_t left_ = 0;
    std::uint32_t crc_ = 0;
    bool inChunk_ = false;
};

}  // namespace vcl
