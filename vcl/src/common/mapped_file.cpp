#include "vcl/mapped_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "vcl/exception.h"

namespace vcl {
namespace {

// Read gives back what it has passed in steps of this many bytes.
constexpr std::size_t kReleaseStep = std::size_t{4} << 20;

std::size_t PageSize() noexcept {
    static const std::size_t size = [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
    }();
    return size;
}

}  // namespace

TMappedFileStream::TMappedFileStream(int fd, std::string path) : path_(std::move(path)) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        const int error = errno;
        ::close(fd);
        throw EFOpenError(std::string("cannot map the file: ") +
                              (error != 0 ? std::strerror(error) : "not a regular file"),
                          path_);
    }
    size_ = static_cast<std::size_t>(info.st_size);
    if (size_ > 0) {
        void* at = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (at == MAP_FAILED) {
            const int error = errno;
            ::close(fd);
            throw EFOpenError(std::string("cannot map the file: ") + std::strerror(error), path_);
        }
        data_ = static_cast<const std::uint8_t*>(at);
        ::madvise(at, size_, MADV_SEQUENTIAL);
    }
    ::close(fd);  // the mapping keeps the file
}

TMappedFileStream::~TMappedFileStream() {
    if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

std::size_t TMappedFileStream::Read(void* buffer, std::size_t count) {
    if (position_ >= size_) return 0;
    const std::size_t n = std::min(count, size_ - position_);
    std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    if (position_ >= readUpTo_ + kReleaseStep) {
        Release(readUpTo_, position_);
        readUpTo_ = position_;
    }
    return n;
}

std::size_t TMappedFileStream::Write(const void*, std::size_t count) {
    if (count == 0) return 0;
    throw EWriteError(
        "cannot write " + std::to_string(count) + " bytes to a file opened for reading", path_);
}

std::int64_t TMappedFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    std::int64_t base = 0;
    if (origin == TSeekOrigin::Current) base = static_cast<std::int64_t>(position_);
    if (origin == TSeekOrigin::End) base = static_cast<std::int64_t>(size_);
    if ((offset < 0 && base + offset < 0) ||
        (offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset)) {
        throw EStreamError("seek to an invalid position (offset " + std::to_string(offset) +
                               " from " + std::to_string(base) + ")",
                           path_, TFailureKind::Usage);
    }
    position_ = static_cast<std::size_t>(base + offset);
    readUpTo_ = std::min(readUpTo_, position_);
    return base + offset;
}

void TMappedFileStream::SetSize(std::int64_t size) {
    throw EStreamError(
        "cannot resize a file opened for reading to " + std::to_string(size) + " bytes", path_);
}

void TMappedFileStream::Release(std::uint64_t begin, std::uint64_t end) noexcept {
    const std::size_t page = PageSize();
    const std::uint64_t first = (begin + page - 1) / page * page;  // whole pages only
    const std::uint64_t last = std::min<std::uint64_t>(end, size_) / page * page;
    if (data_ == nullptr || first >= last) return;
    // The pages stay in the system's cache; only this process's hold on them goes.
    ::madvise(const_cast<std::uint8_t*>(data_) + first, static_cast<std::size_t>(last - first),
              MADV_DONTNEED);
}

}  // namespace vcl
