#pragma once
// What every decoder needs and must do the same way: reading up to N bytes, asking how many bytes
// are left, checking a header against the pixel limit and against the data that follows it, and
// running a C library whose errors longjmp.
//
// Messages name the form and the fault, never the file: the loader adds "FILE: ".
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "vcl/image_limits.h"
#include "vcl/picture_sink.h"

namespace vcl {

class TStream;

// Reads until `count` bytes are in `buffer` or the stream ends; returns how many were read.
// The product of `factors`, or UINT64_MAX when it would not fit (a memory estimate that
// overflows is more than any budget).
std::uint64_t SaturatingProduct(std::initializer_list<std::uint64_t> factors) noexcept;

std::size_t ReadUpTo(TStream& stream, void* buffer, std::size_t count);

// The bytes from the stream's position to its end, or nullopt when the stream cannot tell.
std::optional<std::uint64_t> BytesLeft(TStream& stream) noexcept;

// Everything from the stream's position to its end, for libraries that decode from memory.
// Refuses a stream of more than `maxBytes` with EInvalidGraphic before reading it all.
std::vector<std::uint8_t> ReadRest(TStream& stream, std::uint64_t maxBytes);

// Raises EInvalidGraphic ("the PNG header declares 40x30 pixels, more than the limit of 100")
// when width x height exceeds the limit, and ("... rows of N pixels, too wide for a bitmap")
// when one row of `bitsPerPixel` would not fit a bitmap's row. Call before allocating anything
// of the picture's size.
void CheckPictureSize(TPictureFormat format, std::uint64_t width, std::uint64_t height,
                      int bitsPerPixel, const TImageLimits& limits);

// Raises EInvalidGraphic ("the PNG header declares WxH pixels but only N bytes of the file
// follow it, too few for that picture") when `minimumBytes`, the least the format can spend on
// such a picture, exceeds the bytes left. A stream that cannot tell its size is not checked.
void CheckDataCanHold(TPictureFormat format, std::uint64_t width, std::uint64_t height,
                      std::uint64_t minimumBytes, TStream& stream);

// The same two rules for a part of a picture that `subject` names ("the first GIF frame"), with
// the bytes left as the decoder knows them (nullopt: not checked).
void CheckPixelLimit(std::string_view subject, std::uint64_t width, std::uint64_t height,
                     const TImageLimits& limits);
void CheckDataCanHold(std::string_view subject, std::uint64_t width, std::uint64_t height,
                      std::uint64_t minimumBytes, std::optional<std::uint64_t> bytesLeft);

// Reads at most `limit` bytes of a stream from its position on, through a buffer of its own, for
// decoders that take a few bytes at a time. Large reads go straight to the caller's memory.
class BufferedReader {
  public:
    static constexpr std::size_t kBufferBytes = 64 * 1024;
    // Reads of this many bytes or more go straight to the caller when nothing is buffered.
    static constexpr std::size_t kDirectBytes = 4096;
    // The most that Take gives at once.
    static constexpr std::size_t kMaxTake = 4096;

    BufferedReader(TStream& stream, std::uint64_t limit);

    // Up to `count` bytes into `out`; fewer only where the data ends.
    std::size_t Read(void* out, std::size_t count);
    // The next `count` bytes (at most kMaxTake), consumed; nullptr when fewer are left, and then
    // nothing is consumed.
    const std::uint8_t* Take(std::size_t count);
    // Bytes consumed so far.
    std::uint64_t Consumed() const noexcept { return consumed_; }

  private:
    bool Fill(std::size_t wanted);

    TStream& stream_;
    std::uint64_t unread_;  // of the limit, not yet read from the stream
    std::vector<std::uint8_t> buffer_;
    std::size_t begin_ = 0;  // the buffered bytes not yet consumed are [begin_, end_)
    std::size_t end_ = 0;
    std::uint64_t consumed_ = 0;
};

// Where a decoder puts row y before handing it over: the sink's own memory when it offers some
// (RowTarget), else one buffer of the decoder's, reused for every row and made only when needed.
class RowSlots {
  public:
    RowSlots(TPictureSink& sink, std::size_t rowBytes) : sink_(sink), rowBytes_(rowBytes) {}

    // Memory for row y, rowBytes long, until Deliver(y).
    std::uint8_t* Row(int y);
    // Hands row y, written where Row(y) pointed, to the sink.
    void Deliver(int y);
    std::size_t RowBytes() const noexcept { return rowBytes_; }

  private:
    TPictureSink& sink_;
    std::size_t rowBytes_;
    std::vector<std::uint8_t> own_;
    std::uint8_t* current_ = nullptr;
};

// Runs `body` under setjmp on `jump`: true when it returned, false when the library longjmp'd
// out of it. `body`'s frame must hold only trivially destructible objects, since a jump skips
// destructors; callbacks catch C++ exceptions themselves and store them for after the guard.
template <class Body>
bool JumpGuarded(std::jmp_buf& jump, const Body& body) {
    if (setjmp(jump)) return false;
    body();
    return true;
}

}  // namespace vcl
