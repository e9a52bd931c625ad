#include "cli/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "cli/input_registry.h"
#include "cli/standard_input.h"
#include "vcl/bitmap_sink.h"
#include "vcl/exception.h"
#include "vcl/file_stream.h"
#include "vcl/mapped_file.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"
#include "vcl/stream.h"

namespace hgm::cli {
namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& reason) {
    throw vcl::EFOpenError(reason, path);
}

std::string TypeReason(const struct stat& info) {
    return S_ISDIR(info.st_mode) ? "is a folder, not an image file" : "not a regular file";
}

// Standard input read whole, as a stream that owns its bytes.
class StandardInputStream final : public vcl::TStream {
  public:
    explicit StandardInputStream(std::vector<std::uint8_t> bytes)
        : bytes_(std::move(bytes)), stream_(bytes_) {}
    std::size_t Read(void* buffer, std::size_t count) override {
        return stream_.Read(buffer, count);
    }
    std::size_t Write(const void* buffer, std::size_t count) override {
        return stream_.Write(buffer, count);
    }
    std::int64_t Seek(std::int64_t offset, vcl::TSeekOrigin origin) override {
        return stream_.Seek(offset, origin);
    }
    std::int64_t Size() override { return stream_.Size(); }
    void SetSize(std::int64_t size) override { stream_.SetSize(size); }

  private:
    std::vector<std::uint8_t> bytes_;
    vcl::TBytesStream stream_;
};

std::unique_ptr<vcl::TStream> OpenStandardInput(std::uint64_t maxBytes) {
    const std::string name(kStandardInputName);
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
        // A file given as "< FILE" is an input like any other, and can be read in place.
        RunInputs().Add(info);
        const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) Refuse(name, std::string("cannot read: ") + std::strerror(errno));
        return std::make_unique<vcl::TFileStream>(fd, name);
    }
    // A stream that is no picture is refused from its first bytes, with the decoder's own reason,
    // rather than once it has been read whole.
    const auto refuseUnknown = [](std::span<const std::uint8_t> head) {
        if (vcl::DetectPictureFormat(head)) return;
        vcl::TBytesStream stream(head);
        vcl::TBitmapSink sink;
        vcl::DecodePicture(stream, sink);
    };
    return std::make_unique<StandardInputStream>(ReadStandardInput(maxBytes, refuseUnknown));
}

}  // namespace

std::unique_ptr<vcl::TStream> OpenInput(const std::string& path, std::uint64_t maxStandardInput) {
    if (path == kStandardInputName) return OpenStandardInput(maxStandardInput);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        Refuse(path, std::string("cannot open: ") + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) Refuse(path, TypeReason(info));
    // The toolkit opens regular files only, without blocking on anything else: the name may have
    // been given to a FIFO since the check above.
    auto stream = std::make_unique<vcl::TFileStream>(path, vcl::TFileMode::OpenRead);
    const int fd = stream->Handle();
    if (::fstat(fd, &info) != 0) Refuse(path, std::string("cannot open: ") + std::strerror(errno));
    RunInputs().Add(info);
    // Mapped, the file's rows can be analysed where they lie; a file that cannot be mapped is
    // read as before.
    if (const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0); copy >= 0) {
        try {
            return std::make_unique<vcl::TMappedFileStream>(copy, path);
        } catch (const vcl::Exception&) {
        }
    }
    return stream;
}

void RefuseIfInputChanged(const vcl::TStream& stream) {
    if (const auto* mapped = dynamic_cast<const vcl::TMappedFileStream*>(&stream)) {
        mapped->RefuseIfChanged();
    }
}

}  // namespace hgm::cli
