/*
 * Builds exact transfers, copying and size queries on the Read, Write and Seek that each kind of
 * stream supplies. Those may move fewer bytes than asked; the loops here either complete the count
 * or throw.
 */
#include "vcl/stream.h"

#include <algorithm>
#include <array>
#include <string>

#include "vcl/exception.h"

namespace vcl {

std::int64_t TStream::Size() {
    // Finds the size by visiting the end and coming back, so it needs a stream that can seek.
    const std::int64_t here = Seek(0, TSeekOrigin::Current);
    const std::int64_t end = Seek(0, TSeekOrigin::End);
    Seek(here, TSeekOrigin::Beginning);
    return end;
}

void TStream::ReadBuffer(void* buffer, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    // Read may return fewer bytes than asked without being at the end (files, pipes).
    while (done < count) {
        const std::size_t got = Read(out + done, count - done);
        // Zero is taken as the end of the data. Bytes read before it stay consumed even though the
        // call then throws.
        if (got == 0) break;
        done += got;
    }
    if (done != count) {
        throw EReadError("stream read error: " + std::to_string(count) +
                             " bytes required but only " + std::to_string(done) + " could be read",
                         TFailureKind::Truncated);
    }
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t put = Write(in + done, count - done);
        // Without this, a stream that accepts nothing would keep the loop running forever.
        if (put == 0) break;
        done += put;
    }
    if (done != count) {
        throw EWriteError("stream write error: " + std::to_string(count) +
                          " bytes to write but only " + std::to_string(done) + " could be written");
    }
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
    if (count < 0) throw EStreamError("cannot copy a negative number of bytes");
    // A count of 0 means everything from the source's position to its end; a position beyond the
    // end copies nothing.
    if (count == 0) count = std::max<std::int64_t>(source.Size() - source.Position(), 0);
    std::array<std::uint8_t, 64 * 1024> chunk;
    std::int64_t left = count;
    while (left > 0) {
        // A copy of 150000 bytes goes in pieces of 65536, 65536 and 18928. If the source ends
        // early, the pieces already written stay in the destination.
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, chunk.size()));
        source.ReadBuffer(chunk.data(), n);
        WriteBuffer(chunk.data(), n);
        left -= static_cast<std::int64_t>(n);
    }
    return count;
}

}  // namespace vcl
