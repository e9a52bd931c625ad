#pragma once
// Decoding a GIF frame's LZW codes into palette indices. giflib decodes a code that names no
// string yet (beyond the one being made) into an arbitrary pixel instead of failing; this decoder
// follows the string table as it builds it and refuses such a code, so that a frame is checked
// while it is decoded, in one pass. giflib still reads the blocks around the codes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/gif_source.h"

namespace vcl {

class GifLzwDecoder {
  public:
    // Starts on the codes of the frame whose header giflib has just read; `subject` names the
    // frame in messages ("the first GIF frame"). Raises EInvalidGraphic for a minimum code size
    // beyond 1 to 8.
    GifLzwDecoder(const GifSource& source, std::string subject);

    // The frame's next `count` pixels, in the file's order. Raises EInvalidGraphic for a code out
    // of range or codes that end before the pixels; giflib's own failures through source.Fail().
    void Read(std::uint8_t* out, std::size_t count);

    // Reads what follows the last pixel (the end code, empty sub-blocks) up to the end of the
    // frame's data.
    void Finish();

  private:
    static constexpr int kTableSize = 4096;  // codes of at most 12 bits

    bool NextBlock();
    int NextCode();
    void Reset() noexcept;
    // The string of `code` written backwards from `last`, `length` bytes.
    void Put(int code, std::size_t length, std::uint8_t* last) const noexcept;
    [[noreturn]] void EndsEarly() const;

    const GifSource& source_;
    std::string subject_;
    int clear_ = 0;
    int end_ = 0;
    int minimumBits_ = 0;
    int bits_ = 0;              // of the next code
    int next_ = 0;              // the string being made
    int previous_ = -1;         // none after a clear code
    std::uint64_t buffer_ = 0;  // bits not yet taken, the next code's lowest
    int buffered_ = 0;
    const std::uint8_t* at_ = nullptr;  // in giflib's block, valid until its next call
    const std::uint8_t* blockEnd_ = nullptr;
    bool dataEnded_ = false;  // the block of size 0 has been read
    // The table: each string is its prefix's string and one more index.
    std::vector<std::uint16_t> prefix_;
    std::vector<std::uint16_t> length_;
    std::vector<std::uint8_t> suffix_;
    std::vector<std::uint8_t> first_;
    // The pixels of a string that did not fit the last Read, given by the next.
    std::vector<std::uint8_t> pending_;
    std::size_t pendingAt_ = 0;
    std::size_t pendingEnd_ = 0;
};

}  // namespace vcl
