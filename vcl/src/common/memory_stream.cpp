/*
 * Two streams over memory: one owns a buffer that grows as it is written, the other reads bytes it
 * cannot change. Both go through the same helpers for reading and seeking, so they treat positions
 * alike. A position may lie beyond the end: reading there gives 0 bytes, and only a write to the
 * growing stream fills the distance. Allocation failures leave as EOutOfMemory, with the size that
 * was wanted.
 */
#include "vcl/memory_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "vcl/exception.h"

namespace vcl {

namespace {

// Shared by both memory streams: the new position, refused before the start or beyond what
// a size_t can address.
std::size_t SeekTarget(std::size_t position, std::size_t size, std::int64_t offset,
                       TSeekOrigin origin) {
    std::int64_t base = 0;
    switch (origin) {
        case TSeekOrigin::Beginning:
            base = 0;
            break;
        case TSeekOrigin::Current:
            base = static_cast<std::int64_t>(position);
            break;
        case TSeekOrigin::End:
            base = static_cast<std::int64_t>(size);
            break;
    }
    // The upper bound is tested by subtraction because adding first could overflow. From base 10,
    // an offset of -10 gives 0 and passes, while -11 gives -1 and is refused. The end of the data
    // is no limit here.
    if ((offset < 0 && base + offset < 0) ||
        (offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset)) {
        throw EStreamError("stream seek to an invalid position (offset " + std::to_string(offset) +
                               " from " + std::to_string(base) + ")",
                           TFailureKind::Usage);
    }
    return static_cast<std::size_t>(base + offset);
}

std::size_t ReadFrom(std::span<const std::uint8_t> bytes, std::size_t& position, void* buffer,
                     std::size_t count) {
    // Needed before the subtraction below, which would wrap round for a position beyond the end.
    if (position >= bytes.size()) return 0;
    const std::size_t n = std::min(count, bytes.size() - position);
    std::memcpy(buffer, bytes.data() + position, n);
    position += n;
    return n;
}

}  // namespace

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    return ReadFrom(data_, position_, buffer, count);
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
    // Returning early means that an empty write after a seek beyond the end does not enlarge the
    // stream.
    if (count == 0) return 0;
    // Guarantees that the sum below cannot wrap to a small number and skip the growth.
    if (count > std::numeric_limits<std::size_t>::max() - position_) {
        throw EWriteError("memory stream write of " + std::to_string(count) +
                          " bytes is too large");
    }
    const std::size_t end = position_ + count;
    if (end > data_.size()) {
        try {
            // Grow geometrically ourselves so that many small writes stay linear in total.
            if (end > data_.capacity()) data_.reserve(std::max(end, data_.capacity() * 2));
            // With 10 bytes held and the position at 15, writing 5 bytes makes the size 20, and
            // bytes 10 to 14 join the stream without being written by the copy below.
            data_.resize(end);
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory("out of memory growing a memory stream to " + std::to_string(end) +
                               " bytes");
        } catch (const std::length_error&) {
            throw EOutOfMemory("a memory stream cannot hold " + std::to_string(end) + " bytes");
        }
    }
    // The source must not lie inside this stream's own buffer, since growing may have moved it.
    // The position advances only after the copy, so a failed growth leaves it where it was.
    std::memcpy(data_.data() + position_, buffer, count);
    position_ = end;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    position_ = SeekTarget(position_, data_.size(), offset, origin);
    return static_cast<std::int64_t>(position_);
}

void TMemoryStream::SetSize(std::int64_t size) {
    if (size < 0) throw EStreamError("cannot set a stream's size to " + std::to_string(size));
    try {
        data_.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("out of memory sizing a memory stream to " + std::to_string(size) +
                           " bytes");
    } catch (const std::length_error&) {
        throw EOutOfMemory("a memory stream cannot hold " + std::to_string(size) + " bytes");
    }
    // Unlike Seek, resizing never leaves the position beyond the end: shrinking to 40 with the
    // position at 70 moves it to 40.
    if (position_ > data_.size()) position_ = data_.size();
}

void TMemoryStream::SetCapacity(std::size_t capacity) {
    try {
        // Changes neither size nor position, and a capacity below the present one has no effect.
        data_.reserve(capacity);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("out of memory reserving " + std::to_string(capacity) +
                           " bytes for a memory stream");
    } catch (const std::length_error&) {
        throw EOutOfMemory("a memory stream cannot hold " + std::to_string(capacity) + " bytes");
    }
}

void TMemoryStream::Clear() {
    data_.clear();
    // Clearing alone would keep the memory; this asks for it to be given back.
    data_.shrink_to_fit();
    position_ = 0;
}

std::size_t TBytesStream::Read(void* buffer, std::size_t count) {
    return ReadFrom(bytes_, position_, buffer, count);
}

std::size_t TBytesStream::Write(const void*, std::size_t count) {
    // Writing nothing is accepted, as in the growing stream; anything more is refused.
    if (count == 0) return 0;
    throw EWriteError("cannot write " + std::to_string(count) +
                      " bytes to a read-only byte stream");
}

std::int64_t TBytesStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    position_ = SeekTarget(position_, bytes_.size(), offset, origin);
    return static_cast<std::int64_t>(position_);
}

void TBytesStream::SetSize(std::int64_t size) {
    throw EStreamError("cannot resize a read-only byte stream to " + std::to_string(size) +
                       " bytes");
}

}  // namespace vcl
