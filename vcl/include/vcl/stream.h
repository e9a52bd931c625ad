#pragma once
// TStream: a sequence of bytes with a position. Read/Write move as many bytes as they can and say
// how many; ReadBuffer/WriteBuffer require all of them and raise EReadError/EWriteError otherwise.
#include <cstddef>
#include <cstdint>
#include <span>

namespace vcl {

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
  public:
    virtual ~TStream() = default;

    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    // Returns the new position; raises EStreamError for a position before the start.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual std::int64_t Size();
    virtual void SetSize(std::int64_t size) = 0;

    // The whole stream's bytes when they lie in memory, unchanged while the stream lives and is
    // not written (a decoder may then read its rows where they are); empty otherwise.
    virtual std::span<const std::uint8_t> Contents() noexcept { return {}; }
    // A hint that bytes [begin, end) of Contents() will not be read again soon, so that memory
    // they occupy may be given back; reading them again stays correct.
    virtual void Release(std::uint64_t begin, std::uint64_t end) noexcept {
        (void)begin;
        (void)end;
    }

    std::int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::Beginning); }

    void ReadBuffer(void* buffer, std::size_t count);
    void WriteBuffer(const void* buffer, std::size_t count);
    // Copies `count` bytes from `source` (all that remain when 0) and returns how many.
    std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

}  // namespace vcl
