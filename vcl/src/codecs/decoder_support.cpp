/*
 * Bounds what a decoder reads and allocates, and carries bytes from a stream to a picture sink.
 * The size checks compare a header's claims with the limits and with the bytes left, and raise
 * EInvalidGraphic, so they belong before the allocation they guard. BufferedReader draws on the
 * stream up to a byte limit; its Fill, Read and Take share one window of the buffer, from begin_
 * to end_. The stream's own position can therefore be ahead of what the reader has handed out.
 * RowSlots works in pairs: Row chooses the memory for a row, and Deliver passes that same memory
 * to the sink.
 */
#include "codecs/decoder_support.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "vcl/exception.h"
#include "vcl/pixel_format.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

std::string Declares(std::string_view subject, std::uint64_t width, std::uint64_t height) {
    return std::string(subject) + " declares " + std::to_string(width) + "x" +
           std::to_string(height) + " pixels";
}

std::string HeaderOf(TPictureFormat format) {
    return std::string("the ") + PictureFormatName(format) + " header";
}

}  // namespace

// A single Read may return less than asked, so this repeats until `count` is reached or a Read
// gives nothing. A result below `count` therefore means that the data ended.
std::size_t ReadUpTo(TStream& stream, void* buffer, std::size_t count) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t got = stream.Read(bytes + done, count - done);
        if (got == 0) break;
        done += got;
    }
    return done;
}

// No value means that the size is unknown, which callers must keep apart from 0, nothing left. A
// position past the end counts as 0.
std::optional<std::uint64_t> BytesLeft(TStream& stream) noexcept {
    try {
        const std::int64_t left = stream.Size() - stream.Position();
        return static_cast<std::uint64_t>(std::max<std::int64_t>(left, 0));
    } catch (...) {
        return std::nullopt;
    }
}

// When the size is known, a stream that is too long is refused before anything is allocated for
// it.
std::vector<std::uint8_t> ReadRest(TStream& stream, std::uint64_t maxBytes) {
    const auto left = BytesLeft(stream);
    if (left && *left > maxBytes) {
        throw EInvalidGraphic("the file holds " + std::to_string(*left) + " bytes, more than the " +
                                  std::to_string(maxBytes) + " this reader takes",
                              TFailureKind::OverLimit);
    }
    std::vector<std::uint8_t> bytes;
    if (left) {
        bytes.resize(static_cast<std::size_t>(*left));
        // The second resize drops the tail if the stream gave less than its size promised.
        bytes.resize(ReadUpTo(stream, bytes.data(), bytes.size()));
        return bytes;
    }
    // A stream of unknown size: grow in chunks up to the bound, and one byte past it to tell a
    // stream of exactly maxBytes from a longer one.
    constexpr std::uint64_t kChunk = std::uint64_t{1} << 16;
    for (;;) {
        const std::size_t at = bytes.size();
        const std::uint64_t room = maxBytes - at;  // at <= maxBytes here
        // With maxBytes = 100000 the first pass asks for 65536 bytes and leaves room for 34464, so
        // the second asks for 34465. Getting all of them proves the stream too long. The + 1
        // cannot overflow, because room is below kChunk there.
        const auto want = static_cast<std::size_t>(room < kChunk ? room + 1 : kChunk);
        bytes.resize(at + want);
        const std::size_t got = ReadUpTo(stream, bytes.data() + at, want);
        bytes.resize(at + got);
        if (bytes.size() > maxBytes) {
            throw EInvalidGraphic("the file holds more than the " + std::to_string(maxBytes) +
                                      " bytes this reader takes",
                                  TFailureKind::OverLimit);
        }
        if (got < want) return bytes;
    }
}

// A picture of exactly MaxPixels passes. With a limit of 100 and a width of 30, the division gives
// 3, so 3 rows pass and 4 are refused.
void CheckPixelLimit(std::string_view subject, std::uint64_t width, std::uint64_t height,
                     const TImageLimits& limits) {
    // Checked one side at a time first, so that the product cannot overflow.
    const bool over =
        (width != 0 && height > limits.MaxPixels / width) || width * height > limits.MaxPixels;
    if (over) {
        throw EInvalidGraphic(Declares(subject, width, height) + ", more than the limit of " +
                                  std::to_string(limits.MaxPixels),
                              TFailureKind::OverLimit);
    }
}

void CheckDataCanHold(std::string_view subject, std::uint64_t width, std::uint64_t height,
                      std::uint64_t minimumBytes, std::optional<std::uint64_t> bytesLeft) {
    // With an unknown length there is nothing to compare, so the picture passes here and a
    // shortage shows only when the data is read.
    if (!bytesLeft || minimumBytes <= *bytesLeft) return;
    throw EInvalidGraphic(Declares(subject, width, height) + " but only " +
                              std::to_string(*bytesLeft) +
                              " bytes of the file follow it, too few for that picture",
                          TFailureKind::Truncated);
}

void CheckPictureSize(TPictureFormat format, std::uint64_t width, std::uint64_t height,
                      int bitsPerPixel, const TImageLimits& limits) {
    CheckPixelLimit(HeaderOf(format), width, height, limits);
    // The width must be known to fit an int before the cast in the second test, so the order of
    // the two matters.
    if (width > static_cast<std::uint64_t>(INT32_MAX) ||
        !BytesPerRow(bitsPerPixel, static_cast<int>(width))) {
        throw EInvalidGraphic(std::string("the ") + PictureFormatName(format) +
                                  " header declares rows of " + std::to_string(width) +
                                  " pixels, too wide for a bitmap",
                              TFailureKind::OverLimit);
    }
    // The pixel limit alone does not bound the height: a width of 0 passes it with any number of
    // rows.
    if (height > static_cast<std::uint64_t>(INT32_MAX)) {
        throw EInvalidGraphic(Declares(HeaderOf(format), width, height) + ", too tall for a bitmap",
                              TFailureKind::OverLimit);
    }
}

// Counts from the stream's current position, so call it when the stream stands where the picture's
// data may begin.
void CheckDataCanHold(TPictureFormat format, std::uint64_t width, std::uint64_t height,
                      std::uint64_t minimumBytes, TStream& stream) {
    CheckDataCanHold(HeaderOf(format), width, height, minimumBytes, BytesLeft(stream));
}

BufferedReader::BufferedReader(TStream& stream, std::uint64_t limit)
    : stream_(stream), unread_(limit) {}

// Makes `wanted` bytes, those already buffered included, lie in one piece from begin_. It may move
// the buffer's contents, which ends the life of pointers Take returned earlier.
bool BufferedReader::Fill(std::size_t wanted) {
    if (buffer_.empty()) buffer_.resize(kBufferBytes);
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // Asks for all the buffer has room for, not just `wanted`, so that many small takes share one
    // stream read. The cap at unread_ keeps it inside the limit.
    while (end_ < wanted && unread_ > 0) {
        const auto room =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size() - end_, unread_));
        const std::size_t got = stream_.Read(buffer_.data() + end_, room);
        if (got == 0) {
            // Remembers the end of the data, so later calls do not ask the stream again.
            unread_ = 0;
            break;
        }
        end_ += got;
        unread_ -= got;
    }
    return end_ >= wanted;
}

// Returns fewer than `count` bytes only when the stream or the limit has run out. What is buffered
// goes out first.
std::size_t BufferedReader::Read(void* out, std::size_t count) {
    auto* bytes = static_cast<std::uint8_t*>(out);
    std::size_t done = std::min(count, end_ - begin_);
    if (done > 0) std::memcpy(bytes, buffer_.data() + begin_, done);
    begin_ += done;
    // Large reads, and reads of whole rows when nothing is buffered, skip the buffer's copy.
    const bool direct =
        count - done >= kBufferBytes || (begin_ == end_ && count - done >= kDirectBytes);
    // Still lacking bytes here means the buffer has been drained, so reading straight from the
    // stream skips nothing.
    if (done < count && direct) {
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(count - done, unread_));
        const std::size_t got = ReadUpTo(stream_, bytes + done, wanted);
        unread_ = got < wanted ? 0 : unread_ - got;
        done += got;
    } else if (done < count) {
        Fill(count - done);
        const std::size_t more = std::min(count - done, end_ - begin_);
        if (more > 0) std::memcpy(bytes + done, buffer_.data() + begin_, more);
        begin_ += more;
        done += more;
    }
    consumed_ += done;
    return done;
}

// The pointer leads into the buffer and holds only until the next Take or Read, so use or copy the
// bytes before that. On nullptr nothing is consumed, and bytes already buffered stay available.
const std::uint8_t* BufferedReader::Take(std::size_t count) {
    if (end_ - begin_ < count && (count > kMaxTake || !Fill(count))) return nullptr;
    const std::uint8_t* at = buffer_.data() + begin_;
    begin_ += count;
    consumed_ += count;
    return at;
}

// Uses the sink's own memory when it offers some, which saves a copy, and a scratch row otherwise.
// The scratch is reused without clearing, so the caller must fill the whole row.
std::uint8_t* RowSlots::Row(int y) {
    current_ = sink_.RowTarget(y);
    if (current_ == nullptr) {
        if (own_.size() != rowBytes_) own_.resize(rowBytes_);
        current_ = own_.data();
    }
    return current_;
}

// Needs a preceding Row call for the same `y`, as it hands over whatever current_ points to. The
// stride is 0 because a single row has no next one.
void RowSlots::Deliver(int y) {
    sink_.Rows(y, 1, current_, 0);
}

// An overflowing product becomes UINT64_MAX, so a size check sees a huge number instead of a small
// wrapped one: 2^40 times 2^30 would otherwise wrap to 0. An empty list gives 1.
std::uint64_t SaturatingProduct(std::initializer_list<std::uint64_t> factors) noexcept {
    std::uint64_t product = 1;
    for (const std::uint64_t factor : factors) {
        if (__builtin_mul_overflow(product, factor, &product)) return UINT64_MAX;
    }
    return product;
}

}  // namespace vcl
