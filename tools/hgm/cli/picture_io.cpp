#include "cli/picture_io.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "cli/standard_input.h"
#include "vcl/atomic_file.h"
#include "vcl/bitmap.h"
#include "vcl/bmp.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"

namespace hgm::cli {

std::uint64_t StandardInputLimit(const vcl::TImageLimits& limits) noexcept {
    constexpr std::uint64_t kBytesPerPixel = 8;
    constexpr std::uint64_t kRoom = std::uint64_t{64} << 20;
    return limits.MaxPixels * kBytesPerPixel + kRoom;
}

vcl::TPictureReport LoadImage(const std::string& path, vcl::TBitmap& bitmap,
                              const vcl::TImageLimits& limits) {
    if (path == "-") {
        try {
            const auto bytes = ReadStandardInput(StandardInputLimit(limits));
            vcl::TBytesStream stream(bytes);
            return vcl::ReadPicture(stream, bitmap, limits);
        } catch (const std::bad_alloc&) {
            throw vcl::EOutOfMemory("-: not enough memory to read standard input");
        } catch (const std::exception& e) {
            throw vcl::EInvalidGraphic(std::string("-: ") + e.what());
        }
    }
    // A folder opens fine on Linux and then fails to read with a vague reason; say what it is.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        throw vcl::EFOpenError(path + ": is a folder, not an image file");
    }
    return vcl::LoadPictureFromFile(path, bitmap, limits);
}

std::string FileErrorText(const std::string& path, const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return vcl::Exception("not enough memory to process this image", path).what();
    }
    const auto* known = dynamic_cast<const vcl::Exception*>(&error);
    // A message made before the toolkit's exceptions carried their file may name it already.
    if (known == nullptr || !known->FileName()) {
        const std::string message = error.what();
        if (message.rfind(path + ": ", 0) == 0) return message;
    }
    vcl::Exception named = known != nullptr ? *known : vcl::Exception(error.what());
    named.SetFileName(path);
    return named.what();
}

std::string FileErrorText(const std::string& path, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return FileErrorText(path, e);
    } catch (...) {
        return path + ": unexpected failure";
    }
}

std::vector<std::uint8_t> EncodePicture(const vcl::TBitmap& bitmap, vcl::TPictureFormat format) {
    vcl::TMemoryStream stream;
    if (format == vcl::TPictureFormat::Png) {
        vcl::WritePng(bitmap, stream);
    } else {
        vcl::WriteBmp(bitmap, stream);
    }
    const auto bytes = stream.Memory();
    return {bytes.begin(), bytes.end()};
}

void WriteOutputFile(const std::string& path, std::span<const std::uint8_t> contents) {
    try {
        vcl::ReplaceFileAtomically(
            path,
            std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
    } catch (const std::exception& e) {
        throw vcl::EFCreateError(FileErrorText(path, e));
    }
}

void WriteOutputFile(const std::string& path, const std::string& contents) {
    WriteOutputFile(
        path, std::span(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()));
}

void EnsureFolder(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec || !std::filesystem::is_directory(path, ec)) {
        throw vcl::EFCreateError(path + ": cannot create the output folder" +
                                 (ec ? " (" + ec.message() + ")" : ": a file of that name exists"));
    }
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return (std::filesystem::path(folder) / name).string();
}

}  // namespace hgm::cli
