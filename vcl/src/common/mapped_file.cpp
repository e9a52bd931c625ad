#include "vcl/mapped_file.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>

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

// A page of a mapped file that another program has cut short raises SIGBUS when it is touched.
// Rather than read instead of mapping (BMP rows are analysed where they lie) or jump out of the
// fault (which would skip the destructors of the frames in between), the handler puts zero pages
// in place of the lost ones and marks the mapping: the faulting read then goes on, and the
// stream reports the file as changed at its next Read, or when asked (Changed) after a decoder
// has read the mapping in place. The handler reads only lock-free atomics and makes one system
// call, so it is safe whatever thread faults.
struct LiveMapping {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::size_t> size{0};
    std::atomic<bool> cut{false};
};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free &&
                  std::atomic<std::size_t>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "the bus error handler needs lock-free atomics");

// A slot for each file mapped at once; a stream that finds none free is refused (the tool then
// reads its file instead).
constexpr std::size_t kMappingSlots = 1024;
std::array<LiveMapping, kMappingSlots> liveMappings;
std::atomic<bool> slotTaken[kMappingSlots];
struct sigaction previousBusAction {};

void OnBusError(int signal, siginfo_t* info, void* context) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (LiveMapping& mapping : liveMappings) {
        const std::uintptr_t begin = mapping.begin.load(std::memory_order_acquire);
        const std::size_t size = mapping.size.load(std::memory_order_acquire);
        if (begin == 0 || at < begin || at - begin >= size) continue;
        // The file ends before this page now: every page from here to the mapping's end is gone.
        const std::size_t page = PageSize();
        const std::uintptr_t first = at / page * page;
        const std::uintptr_t end = (begin + size + page - 1) / page * page;
        const long zeros = ::syscall(SYS_mmap, first, end - first, PROT_READ,
                                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros == -1) break;  // nothing to read there: the fault stands
        mapping.cut.store(true, std::memory_order_release);
        return;
    }
    // Not a page of ours: as the process would have handled it without this handler.
    if ((previousBusAction.sa_flags & SA_SIGINFO) != 0 && previousBusAction.sa_sigaction) {
        previousBusAction.sa_sigaction(signal, info, context);
    } else if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN) {
        previousBusAction.sa_handler(signal);
    } else {
        ::signal(SIGBUS, SIG_DFL);  // the access faults again, and the signal ends the process
    }
}

void InstallBusErrorHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        (void)PageSize();  // the handler must not be the first to ask
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousBusAction);
    });
}

// The slot of a new mapping, or -1 when all are in use.
int ListMapping(const std::uint8_t* data, std::size_t size) noexcept {
    for (std::size_t i = 0; i < kMappingSlots; ++i) {
        bool expected = false;
        if (!slotTaken[i].compare_exchange_strong(expected, true)) continue;
        LiveMapping& mapping = liveMappings[i];
        mapping.cut.store(false, std::memory_order_relaxed);
        mapping.size.store(size, std::memory_order_release);
        mapping.begin.store(reinterpret_cast<std::uintptr_t>(data), std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;
}

void UnlistMapping(int slot) noexcept {
    if (slot < 0) return;
    LiveMapping& mapping = liveMappings[static_cast<std::size_t>(slot)];
    mapping.begin.store(0, std::memory_order_release);
    mapping.size.store(0, std::memory_order_release);
    slotTaken[static_cast<std::size_t>(slot)].store(false);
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
        InstallBusErrorHandler();
        slot_ = ListMapping(static_cast<const std::uint8_t*>(at), size_);
        if (slot_ < 0) {
            ::munmap(at, size_);
            ::close(fd);
            throw EFOpenError("cannot map the file: too many files mapped at once", path_);
        }
        data_ = static_cast<const std::uint8_t*>(at);
        ::madvise(at, size_, MADV_SEQUENTIAL);
    }
    ::close(fd);  // the mapping keeps the file
}

TMappedFileStream::~TMappedFileStream() {
    UnlistMapping(slot_);
    if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

bool TMappedFileStream::Changed() const noexcept {
    return slot_ >= 0 &&
           liveMappings[static_cast<std::size_t>(slot_)].cut.load(std::memory_order_acquire);
}

void TMappedFileStream::RefuseIfChanged() const {
    if (Changed()) throw EReadError("changed while it was read", path_);
}

std::size_t TMappedFileStream::Read(void* buffer, std::size_t count) {
    if (position_ >= size_) return 0;
    const std::size_t n = std::min(count, size_ - position_);
    std::memcpy(buffer, data_ + position_, n);
    RefuseIfChanged();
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
