#include "cli/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "cli/input_registry.h"
#include "vcl/exception.h"
#include "vcl/file_stream.h"
#include "vcl/memory_stream.h"

namespace hgm::cli {
namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& reason) {
    throw vcl::EFOpenError(path + ": " + reason);
}

std::string TypeReason(const struct stat& info) {
    return S_ISDIR(info.st_mode) ? "is a folder, not an image file" : "not a regular file";
}

int OpenWithoutBlocking(const std::string& path) {
    int fd = -1;
    do {
        // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. It changes
        // nothing for a regular file, and is cleared below all the same.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) Refuse(path, std::string("cannot open: ") + std::strerror(errno));
    return fd;
}

std::unique_ptr<vcl::TStream> ReadStandardInput() {
    const std::string name(kStandardInputName);
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
        RunInputs().Add(info);
        const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) Refuse(name, std::string("cannot read: ") + std::strerror(errno));
        return std::make_unique<vcl::TFileStream>(fd, name);
    }
    auto stream = std::make_unique<vcl::TMemoryStream>();
    std::array<char, 64 * 1024> chunk{};
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) Refuse(name, std::string("cannot read: ") + std::strerror(errno));
        if (got == 0) break;
        stream->WriteBuffer(chunk.data(), static_cast<std::size_t>(got));
    }
    stream->SetPosition(0);
    return stream;
}

}  // namespace

std::unique_ptr<vcl::TStream> OpenInput(const std::string& path) {
    if (path == kStandardInputName) return ReadStandardInput();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        Refuse(path, std::string("cannot open: ") + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) Refuse(path, TypeReason(info));
    const int fd = OpenWithoutBlocking(path);
    auto stream = std::make_unique<vcl::TFileStream>(fd, path);  // owns fd from here on
    // The name may have been given to something else since the check above.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) Refuse(path, "not a regular file");
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    RunInputs().Add(info);
    return stream;
}

}  // namespace hgm::cli
