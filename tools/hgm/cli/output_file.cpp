/*
 * Encodes bitmaps into bytes in memory and puts byte buffers on disk as output files, refusing a
 * path that the run reads from. The string overload of WriteOutputFile forwards to the span one,
 * so the input check and the atomic replacement sit in one place. The check asks RunInputs() at
 * the time of the write, so an input has to be known there by then.
 */
#include "cli/output_file.h"

#include <filesystem>
#include <system_error>

#include "cli/input_registry.h"
#include "cli/named_failure.h"
#include "vcl/atomic_file.h"
#include "vcl/bitmap.h"
#include "vcl/bmp.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/stream.h"

namespace hgm::cli {
namespace {

constexpr const char* kInputNotReplaced = "is an input of this run, not replaced";

}  // namespace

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
    // Stands before the try, so the refusal leaves as it is and no file has been touched.
    if (RunInputs().IsInput(path)) throw vcl::EFCreateError(kInputNotReplaced, path);
    try {
        vcl::ReplaceFileAtomically(
            path,
            std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
    } catch (const std::exception& e) {
        RaiseNamed<vcl::EFCreateError>(path, e);
    }
}

std::string InputNotReplacedText(const std::string& path) {
    return vcl::Exception(kInputNotReplaced, path).what();
}

const char* InputNotReplacedReason() noexcept {
    return kInputNotReplaced;
}

void WriteOutputFile(const std::string& path, const std::string& contents) {
    WriteOutputFile(
        path, std::span(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()));
}

void EnsureFolder(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // is_directory runs only when creation reported no error, and it reuses ec. A failed lookup
    // then gives the system's message, while a clear ec means that the path exists but is not a
    // folder.
    if (ec || !std::filesystem::is_directory(path, ec)) {
        throw vcl::EFCreateError(
            "cannot create the output folder" +
                (ec ? " (" + ec.message() + ")" : ": a file of that name exists"),
            path);
    }
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    // An absolute `name` replaces `folder`, as path's operator/ defines: "out" and "/a" give "/a".
    return (std::filesystem::path(folder) / name).string();
}

}  // namespace hgm::cli
