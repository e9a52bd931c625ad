/*
 * Passes stream calls straight to a descriptor and keeps no position of its own: the offset is the
 * kernel's, so anything else that reads the same descriptor moves it too. Write and SetSize throw
 * whatever their arguments.
 */
#include "common/descriptor_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/system_failure.h"
#include "vcl/exception.h"

namespace vcl {
namespace {

// One call asks for at most 1 GiB, so a larger request comes back short and the caller must ask
// again.
constexpr std::size_t kMaxRead = std::size_t{1} << 30;

}  // namespace

std::size_t InputDescriptorStream::Read(void* buffer, std::size_t count) {
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, std::min(count, kMaxRead));
        if (got >= 0) return static_cast<std::size_t>(got);
        // EINTR means a signal came before any byte was read, so nothing is lost by retrying.
        if (errno != EINTR) RaiseSystemFailure<EReadError>("cannot read", errno, name_);
    }
}

std::size_t InputDescriptorStream::Write(const void*, std::size_t) {
    throw EWriteError("cannot write to an input", name_);
}

std::int64_t InputDescriptorStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::Beginning ? SEEK_SET
                       : origin == TSeekOrigin::Current ? SEEK_CUR
                                                        : SEEK_END;
    const off_t at = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (at < 0) RaiseSystemFailure<EStreamError>("cannot seek", errno, name_);
    return static_cast<std::int64_t>(at);
}

void InputDescriptorStream::SetSize(std::int64_t) {
    throw EStreamError("cannot resize an input", name_);
}

}  // namespace vcl
