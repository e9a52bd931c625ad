#include "cli/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <utility>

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
    // A pipe is decoded as it arrives: a stream that is no picture, or whose first chunk or
    // marker is wrong, is refused from its first bytes, not once it has been read whole.
    auto stream = std::make_unique<PipeStream>(STDIN_FILENO, maxBytes);
    std::array<std::uint8_t, kHeadBytes> head{};
    std::size_t got = 0;
    while (got < head.size()) {
        const std::size_t n = stream->Read(head.data() + got, head.size() - got);
        if (n == 0) break;
        got += n;
    }
    const std::span<const std::uint8_t> start(head.data(), got);
    const auto format = vcl::DetectPictureFormat(start);
    if (!format) {
        vcl::TBytesStream bytes(start);
        vcl::TBitmapSink sink;
        vcl::DecodePicture(bytes, sink);  // raises the toolkit's reason
        throw vcl::EInvalidGraphic("not a picture file of a known kind");
    }
    stream->SetPosition(0);
    // These decoders take the whole file, or its size, before the picture: it is read first,
    // in chunks, within the same bound.
    if (*format == vcl::TPictureFormat::Bmp || *format == vcl::TPictureFormat::Tiff ||
        *format == vcl::TPictureFormat::WebP || *format == vcl::TPictureFormat::Heif ||
        *format == vcl::TPictureFormat::Avif) {
        stream->ReadToEnd();
    }
    return stream;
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
