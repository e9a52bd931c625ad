/*
 * Reads bytes from POSIX descriptors in two ways, both under a byte limit. ReadStandardInput and
 * ReadWholeFile share ReadAll, which gathers everything into one buffer. PipeStream instead pulls
 * bytes on demand: Read asks Pull for chunks until the wanted position is covered, and the chunks
 * stay in memory so that a Seek backwards can be served. Its have_ counts the bytes taken and
 * position_ is where the next Read starts. A seek from the end needs ReadToEnd, or reads that met
 * the end, beforehand.
 */
#include "cli/standard_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "vcl/exception.h"

namespace hgm::cli {
namespace {

// Closes its descriptor on scope exit, so ReadWholeFile releases the file even when ReadAll
// throws. It cannot be copied, because two copies would close the same number twice.
class Descriptor {
  public:
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    ~Descriptor() {
        // A failed open leaves -1 here, which must not be closed.
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const noexcept { return fd_; }

  private:
    int fd_;
};

// A file read whole is named as data; standard input (no `file`) is the image "-" to the
// caller, and its reasons say which stream it was.
std::vector<std::uint8_t> ReadAll(int fd, std::uint64_t maxBytes,
                                  const std::optional<std::string>& file) {
    std::vector<std::uint8_t> bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        // A regular file tells its size; a pipe does not, and the buffer grows as it arrives.
        bytes.reserve(static_cast<std::size_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(info.st_size), maxBytes + 1)));
    }
    constexpr std::size_t kChunk = std::size_t{1} << 16;
    for (;;) {
        const std::size_t at = bytes.size();
        // Checked after each read has been added, so the buffer overshoots the limit by at most
        // one 64 KiB chunk. Exactly maxBytes bytes still pass, since the next read then reports
        // the end.
        if (at > maxBytes) {
            const std::string reason = "holds more than " + std::to_string(maxBytes) +
                                       " bytes, more than this reader takes";
            if (file) throw vcl::EReadError(reason, *file);
            throw vcl::EReadError("standard input " + reason);
        }
        bytes.resize(at + kChunk);
        const ::ssize_t got = ::read(fd, bytes.data() + at, kChunk);
        if (got < 0) {
            bytes.resize(at);
            // A signal interrupted the read before any data came; the buffer is already back at
            // its old length, so the read can be repeated.
            if (errno == EINTR) continue;
            const std::string reason = std::strerror(errno);
            if (file) throw vcl::EReadError("cannot read: " + reason, *file);
            throw vcl::EReadError("cannot read standard input: " + reason);
        }
        // A read may return less than asked, so the unfilled tail is cut off before the next round
        // appends.
        bytes.resize(at + static_cast<std::size_t>(got));
        if (got == 0) {
            bytes.shrink_to_fit();
            return bytes;
        }
    }
}

constexpr std::size_t kPipeChunk = std::size_t{1} << 20;

std::string TooLong(std::uint64_t maxBytes) {
    return "standard input holds more than " + std::to_string(maxBytes) +
           " bytes, more than this reader takes";
}

}  // namespace

// Adds one chunk, filled to its full size unless the stream ends. With maxBytes_ 3000000, two
// chunks of 1048576 leave room for 902848, so the third asks for 902849; getting them all makes
// have_ 3000001 and raises.
bool PipeStream::Pull() {
    if (ended_) return false;
    if (have_ > maxBytes_) throw vcl::EReadError(TooLong(maxBytes_));
    std::vector<std::uint8_t> chunk;
    // One byte past the bound tells a stream of exactly maxBytes from a longer one.
    const std::uint64_t room = maxBytes_ - have_;
    chunk.resize(room >= kPipeChunk ? kPipeChunk : static_cast<std::size_t>(room + 1));
    std::size_t filled = 0;
    // Pipes often deliver less than asked. Filling the chunk before storing it is what lets Read
    // find a byte by division.
    while (filled < chunk.size()) {
        const ::ssize_t got = ::read(fd_, chunk.data() + filled, chunk.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw vcl::EReadError(std::string("cannot read standard input: ") +
                                  std::strerror(errno));
        }
        if (got == 0) {
            ended_ = true;
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    // The stream ended exactly on a chunk boundary, so no empty chunk is stored.
    if (filled == 0) return false;
    chunk.resize(filled);
    have_ += filled;
    if (have_ > maxBytes_) throw vcl::EReadError(TooLong(maxBytes_));
    chunks_.push_back(std::move(chunk));
    return true;
}

std::size_t PipeStream::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // After a seek forward this may pull several chunks, which are kept. If the stream ends
        // first, the count copied so far is returned, 0 when the position lies at or past the end.
        while (position_ >= have_) {
            if (!Pull()) return done;
        }
        // Every chunk but the last is full.
        const std::size_t index = static_cast<std::size_t>(position_ / kPipeChunk);
        // Position 1500000 is chunk 1, offset 451424. A read of 1000000 bytes there copies 597152
        // from chunk 1 and the other 402848 from chunk 2.
        const std::size_t at = static_cast<std::size_t>(position_ % kPipeChunk);
        const std::vector<std::uint8_t>& chunk = chunks_[index];
        const std::size_t n = std::min(count - done, chunk.size() - at);
        std::memcpy(out + done, chunk.data() + at, n);
        done += n;
        position_ += n;
    }
    return done;
}

std::size_t PipeStream::Write(const void*, std::size_t count) {
    if (count == 0) return 0;
    throw vcl::EWriteError("cannot write to standard input");
}

// Moves the position without reading. A target past the bytes taken is accepted; one below zero or
// beyond the int64 range raises and leaves position_ as it was.
std::int64_t PipeStream::Seek(std::int64_t offset, vcl::TSeekOrigin origin) {
    std::int64_t base = 0;
    if (origin == vcl::TSeekOrigin::Current) base = static_cast<std::int64_t>(position_);
    if (origin == vcl::TSeekOrigin::End) base = Size();
    if ((offset < 0 && base + offset < 0) ||
        (offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset)) {
        throw vcl::EStreamError("seek to an invalid position in standard input");
    }
    position_ = static_cast<std::uint64_t>(base + offset);  // reads take what lies before
    return base + offset;
}

std::int64_t PipeStream::Size() {
    if (!ended_) throw vcl::EStreamError("the size of standard input is not known before its end");
    return static_cast<std::int64_t>(have_);
}

void PipeStream::SetSize(std::int64_t) {
    throw vcl::EStreamError("cannot resize standard input");
}

// Pull also returns true for a short last chunk; the call after it sees ended_ and stops the loop.
void PipeStream::ReadToEnd() {
    while (Pull()) {
    }
}

std::vector<std::uint8_t> ReadStandardInput(std::uint64_t maxBytes) {
    return ReadAll(STDIN_FILENO, maxBytes, std::nullopt);
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes) {
    // O_CLOEXEC keeps the descriptor from leaking into a program started by exec.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        throw vcl::EFOpenError(std::string("cannot open: ") + std::strerror(errno), path);
    }
    return ReadAll(file.Get(), maxBytes, path);
}

}  // namespace hgm::cli
