#include "cli/standard_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "vcl/exception.h"

namespace hgm::cli {
namespace {

class Descriptor {
  public:
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    ~Descriptor() {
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
std::vector<std::uint8_t> ReadAll(
    int fd, std::uint64_t maxBytes, const std::optional<std::string>& file,
    const std::function<void(std::span<const std::uint8_t>)>& checkHead = {}) {
    bool headChecked = !checkHead;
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
            if (errno == EINTR) continue;
            const std::string reason = std::strerror(errno);
            if (file) throw vcl::EReadError("cannot read: " + reason, *file);
            throw vcl::EReadError("cannot read standard input: " + reason);
        }
        bytes.resize(at + static_cast<std::size_t>(got));
        if (!headChecked && (bytes.size() >= kHeadBytes || got == 0)) {
            headChecked = true;
            checkHead(std::span(bytes.data(), std::min(bytes.size(), kHeadBytes)));
        }
        if (got == 0) {
            bytes.shrink_to_fit();
            return bytes;
        }
    }
}

}  // namespace

std::vector<std::uint8_t> ReadStandardInput(
    std::uint64_t maxBytes, const std::function<void(std::span<const std::uint8_t>)>& checkHead) {
    return ReadAll(STDIN_FILENO, maxBytes, std::nullopt, checkHead);
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        throw vcl::EFOpenError(std::string("cannot open: ") + std::strerror(errno), path);
    }
    return ReadAll(file.Get(), maxBytes, path);
}

}  // namespace hgm::cli
