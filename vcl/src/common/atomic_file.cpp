// Whole-file replacement through a temporary file and rename(2).
//
// The temporary is created with open(O_CREAT | O_EXCL, 0666) under a random name rather than with
// mkstemp, so that the kernel applies the umask for us (mkstemp makes 0600 files, and reading the
// umask is not thread-safe). The data is handed to the system but not forced to disk: the rename is
// atomic for every reader and survives the writer being killed, and a batch that writes thousands
// of regenerable charts should not pay a disk flush per file.
#include "vcl/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "common/temporary_registry.h"
#include "vcl/exception.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

std::string SystemReason(int error) {
    return std::strerror(error);
}

// A write-mostly stream over a file descriptor with a small buffer, so that writers emitting a
// row at a time do not make a system call per row. Errors name the target file, not the
// temporary one the user never asked for.
class DescriptorStream final : public TStream {
  public:
    DescriptorStream(int fd, std::string displayName) : fd_(fd), name_(std::move(displayName)) {
        buffer_.reserve(kBufferSize);
    }

    std::size_t Read(void* buffer, std::size_t count) override {
        Flush();
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, count - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw EReadError("cannot read back: " + SystemReason(errno), name_);
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

    std::size_t Write(const void* buffer, std::size_t count) override {
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        if (buffer_.size() + count > kBufferSize) Flush();
        if (count >= kBufferSize) {
            WriteAll(bytes, count);
        } else {
            buffer_.insert(buffer_.end(), bytes, bytes + count);
        }
        return count;
    }

    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        if (offset == 0 && origin == TSeekOrigin::Current) {
            return SystemSeek(0, SEEK_CUR) + static_cast<std::int64_t>(buffer_.size());
        }
        Flush();
        const int whence = origin == TSeekOrigin::Beginning ? SEEK_SET
                           : origin == TSeekOrigin::Current ? SEEK_CUR
                                                            : SEEK_END;
        return SystemSeek(offset, whence);
    }

    std::int64_t Size() override {
        Flush();
        struct stat st {};
        if (::fstat(fd_, &st) != 0) throw EStreamError(SystemReason(errno), name_);
        return st.st_size;
    }

    void SetSize(std::int64_t size) override {
        Flush();
        if (size < 0 || ::ftruncate(fd_, size) != 0) {
            throw EWriteError(
                "cannot set the file's size: " + SystemReason(size < 0 ? EINVAL : errno), name_);
        }
    }

    void Flush() {
        if (buffer_.empty()) return;
        WriteAll(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

  private:
    static constexpr std::size_t kBufferSize = 64 * 1024;

    std::int64_t SystemSeek(std::int64_t offset, int whence) {
        const off_t pos = ::lseek(fd_, static_cast<off_t>(offset), whence);
        if (pos < 0) throw EStreamError("cannot seek: " + SystemReason(errno), name_);
        return pos;
    }

    void WriteAll(const std::uint8_t* bytes, std::size_t count) {
        while (count > 0) {
            const ssize_t n = ::write(fd_, bytes, count);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                throw EWriteError("cannot write: " + SystemReason(n < 0 ? errno : EIO), name_);
            }
            bytes += n;
            count -= static_cast<std::size_t>(n);
        }
    }

    int fd_;
    std::string name_;
    std::vector<std::uint8_t> buffer_;
};

std::string RandomSuffix() {
    static constexpr char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator{
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string suffix(8, ' ');
    for (char& c : suffix) c = kAlphabet[pick(generator)];
    return suffix;
}

// The temporary's name and descriptor; the file is removed unless it was renamed into place.
// Being a member of its own, it is cleaned up even when the constructor below throws. While it
// exists it is listed for the signal handler, which removes it if the process is interrupted.
struct TemporaryName {
    std::string path;
    int fd = -1;
    int slot = -1;
    bool renamed = false;
    TemporaryName() = default;
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    ~TemporaryName() {
        if (fd >= 0) ::close(fd);
        if (!renamed && !path.empty()) ::unlink(path.c_str());
        temporaries::Unregister(slot);
    }
};

class TemporaryFile {
  public:
    explicit TemporaryFile(const std::string& target) : target_(target) {
        const std::size_t slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
        if (name.empty() || name == "." || name == "..") {
            throw EFCreateError("not a file name", target);
        }
        // Leave room for the prefix and suffix within the usual 255-byte name limit.
        const std::string stem = name.substr(0, std::min<std::size_t>(name.size(), 200));
        int error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            const std::string candidate = folder + "." + stem + ".tmp-" + RandomSuffix();
            // Listed before it exists: a signal right after the file is created must find it.
            const int slot = temporaries::Register(candidate.c_str());
            const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            error = fd < 0 ? errno : 0;
            if (fd >= 0) {
                temp_.fd = fd;
                temp_.path = candidate;
                temp_.slot = slot;
            } else {
                temporaries::Unregister(slot);
            }
        }
        if (temp_.fd < 0) {
            throw EFCreateError("cannot create the file: " + SystemReason(error), target);
        }
        // A replaced file keeps its permission bits; a new one has what the umask allows.
        struct stat existing {};
        if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
            (void)::fchmod(temp_.fd, existing.st_mode & 07777);
        }
        stream_.emplace(temp_.fd, target);
    }

    TStream& Stream() { return *stream_; }
    const std::string& Target() const noexcept { return target_; }

    // Hands every byte to the system and closes the temporary; it is then complete, not yet
    // in place.
    void Finish() {
        stream_->Flush();
        const int fd = temp_.fd;
        temp_.fd = -1;
        if (::close(fd) != 0) {
            throw EWriteError("cannot write: " + SystemReason(errno), target_);
        }
    }

    void Rename() {
        if (::rename(temp_.path.c_str(), target_.c_str()) != 0) {
            throw EFCreateError("cannot replace the file: " + SystemReason(errno), target_);
        }
        temp_.renamed = true;
    }

  private:
    std::string target_;
    TemporaryName temp_;
    std::optional<DescriptorStream> stream_;
};

}  // namespace

void ReplaceFileAtomically(const std::string& path, const std::function<void(TStream&)>& write) {
    TemporaryFile file(path);
    write(file.Stream());
    file.Finish();
    file.Rename();
}

void ReplaceFileAtomically(const std::string& path, std::string_view contents) {
    ReplaceFileAtomically(path, [contents](TStream& stream) {
        stream.WriteBuffer(contents.data(), contents.size());
    });
}

struct TAtomicFileSet::Member {
    explicit Member(const std::string& path) : file(path) {}
    TemporaryFile file;
};

TAtomicFileSet::TAtomicFileSet() = default;
TAtomicFileSet::~TAtomicFileSet() = default;
TAtomicFileSet::TAtomicFileSet(TAtomicFileSet&&) noexcept = default;
TAtomicFileSet& TAtomicFileSet::operator=(TAtomicFileSet&&) noexcept = default;

void TAtomicFileSet::Add(const std::string& path, const std::function<void(TStream&)>& write) {
    try {
        for (const auto& member : members_) {
            if (member->file.Target() == path) {
                throw EFCreateError("named twice among the files written together", path);
            }
        }
        auto member = std::make_unique<Member>(path);
        write(member->file.Stream());
        member->file.Finish();
        members_.push_back(std::move(member));
    } catch (...) {
        members_.clear();  // a set with a member missing is never committed
        throw;
    }
}

void TAtomicFileSet::Add(const std::string& path, std::string_view contents) {
    Add(path,
        [contents](TStream& stream) { stream.WriteBuffer(contents.data(), contents.size()); });
}

void TAtomicFileSet::Commit() {
    // The one failure a rename meets in practice is a folder in the target's place; finding it
    // before the first rename keeps the old set whole.
    auto members = std::move(members_);
    members_.clear();
    for (const auto& member : members) {
        struct stat existing {};
        const std::string& target = member->file.Target();
        if (::lstat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
            throw EFCreateError("cannot replace the file: " + SystemReason(EISDIR), target);
        }
    }
    for (auto& member : members) member->file.Rename();
}

std::size_t TAtomicFileSet::Count() const noexcept {
    return members_.size();
}

void RemoveTemporariesOnSignals() {
    temporaries::InstallSignalCleanup();
}

}  // namespace vcl
