/*
 * Reads and writes a file through a POSIX descriptor that the stream owns from construction to
 * destruction. The opening constructor turns failures and unsuitable files into exceptions, so a
 * stream it completes has an open descriptor. Reading, writing and seeking share the kernel's file
 * offset, with no copy kept here. Transfers may be shorter than asked, and ReadBuffer and
 * WriteBuffer in the base class loop over them.
 */
#include "vcl/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "common/system_failure.h"
#include "vcl/exception.h"

namespace vcl {

namespace {

int OpenFlags(TFileMode mode) {
    switch (mode) {
        case TFileMode::OpenRead:
            // Opening a FIFO for reading would wait for a writer; without blocking, its type is
            // seen and it is refused below. A regular file is read as without the flag.
            return O_RDONLY | O_NONBLOCK | O_NOCTTY;
        case TFileMode::OpenWrite:
            return O_WRONLY;
        case TFileMode::Create:
            // An existing file is emptied as soon as it is opened, before anything is written.
            return O_RDWR | O_CREAT | O_TRUNC;
    }
    return O_RDONLY;
}

}  // namespace

TFileStream::TFileStream(const std::string& path, TFileMode mode) : path_(path) {
    do {
        // The permissions 0666 count only when a file is created, and the umask narrows them.
        // Setting O_CLOEXEC in the open itself leaves no moment in which another thread's fork and
        // exec could inherit the descriptor.
        fd_ = ::open(path.c_str(), OpenFlags(mode) | O_CLOEXEC, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        // Copied at once, because later calls may overwrite errno.
        const int error = errno;
        if (mode == TFileMode::Create)
            RaiseSystemFailure<EFCreateError>("cannot create", error, path);
        RaiseSystemFailure<EFOpenError>("cannot open", error, path);
    }
    struct stat info {};
    // Opening a directory for reading succeeds, so it has to be caught here. No destructor runs
    // when this constructor throws, which is why the descriptor is closed by hand.
    if (::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        RaiseSystemFailure<EFOpenError>("cannot open", EISDIR, path);
    }
    if (mode == TFileMode::OpenRead) {
        // Only a regular file ends: a FIFO, a device or a socket could hold its reader forever.
        if (!S_ISREG(info.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            throw EFOpenError("not a regular file", path);
        }
        if (const int flags = ::fcntl(fd_, F_GETFL); flags >= 0) {
            ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
        }
    }
}

// Takes ownership of a descriptor that is already open: the destructor closes it, and none of the
// checks above are made.
TFileStream::TFileStream(int handle, std::string path) noexcept
    : path_(std::move(path)), fd_(handle) {}

TFileStream::~TFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    const std::size_t limit = static_cast<std::size_t>(std::numeric_limits<ssize_t>::max());
    for (;;) {
        // The cap keeps the request within what the signed result can express.
        const ssize_t got = ::read(fd_, buffer, std::min(count, limit));
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) {
            RaiseSystemFailure<EReadError>("cannot read", errno, path_);
        }
    }
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
    const std::size_t limit = static_cast<std::size_t>(std::numeric_limits<ssize_t>::max());
    for (;;) {
        const ssize_t put = ::write(fd_, buffer, std::min(count, limit));
        // A short count is returned as it is, not retried here.
        if (put >= 0) return static_cast<std::size_t>(put);
        if (errno != EINTR) {
            RaiseSystemFailure<EWriteError>("cannot write", errno, path_);
        }
    }
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    int whence = SEEK_SET;
    switch (origin) {
        case TSeekOrigin::Beginning:
            whence = SEEK_SET;
            break;
        case TSeekOrigin::Current:
            whence = SEEK_CUR;
            break;
        case TSeekOrigin::End:
            whence = SEEK_END;
            break;
    }
    const off_t result = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (result < 0) {
        RaiseSystemFailure<EStreamError>("cannot seek", errno, path_);
    }
    return static_cast<std::int64_t>(result);
}

void TFileStream::SetSize(std::int64_t size) {
    if (size < 0) {
        throw EStreamError("cannot set the size to " + std::to_string(size), path_);
    }
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        RaiseSystemFailure<EStreamError>("cannot resize", errno, path_);
    }
    // Shrinking a file leaves its offset alone. Cut from 100 bytes to 40 with the offset at 70,
    // the next write would leave a hole from 40 to 69, so the offset is moved back to 40.
    if (Position() > size) SetPosition(size);
}

}  // namespace vcl
