#include "cli/picture_io.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>

#include "cli/input_file.h"
#include "cli/input_registry.h"
#include "vcl/atomic_file.h"
#include "vcl/bitmap.h"
#include "vcl/bmp.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/stream.h"

namespace hgm::cli {

namespace {

constexpr const char* kInputNotReplaced = "is an input of this run, not replaced";

void RefuseRepairsIfStrict(const ReadSettings& read, const std::vector<std::string>& warnings) {
    if (read.strict && !warnings.empty()) {
        throw vcl::EInvalidGraphic(warnings.front() + " (a repaired fault, refused with --strict)");
    }
}

}  // namespace

std::uint64_t StandardInputLimit(const ReadSettings& read) noexcept {
    constexpr std::uint64_t kBytesPerPixel = 8;
    constexpr std::uint64_t kRoom = std::uint64_t{64} << 20;
    return std::min(read.limits.MaxPixels * kBytesPerPixel + kRoom, read.memoryBudget);
}

void DecodeImage(const std::string& path, vcl::TPictureSink& sink, const ReadSettings& read,
                 const std::function<const std::vector<std::string>&()>& warnings) {
    try {
        const auto stream = OpenInput(path, StandardInputLimit(read));
        vcl::DecodePicture(*stream, sink, read.limits);
        RefuseIfInputChanged(*stream);
        RefuseRepairsIfStrict(read, warnings());
    } catch (const vcl::Exception& e) {
        RaiseNamed<vcl::EInvalidGraphic>(path, e);
    } catch (const std::bad_alloc&) {
        throw vcl::EInvalidGraphic("not enough memory to decode the picture", path,
                                   vcl::TFailureKind::OutOfMemory);
    }
}

hgm::PictureAnalysis AnalyzeImage(const std::string& path, const hgm::AnalysisOptions& options,
                                  const ReadSettings& read, const PictureStart& onStart) {
    try {
        const auto stream = OpenInput(path, StandardInputLimit(read));
        hgm::AnalysisOptions limited = options;
        limited.limits = read.limits;
        hgm::PictureAnalysis result = hgm::AnalyzeStream(*stream, path, limited, onStart);
        RefuseIfInputChanged(*stream);
        RefuseRepairsIfStrict(read, result.warnings);
        return result;
    } catch (const vcl::Exception& e) {
        RaiseNamed<vcl::EInvalidGraphic>(path, e);
    } catch (const std::bad_alloc&) {
        throw vcl::EInvalidGraphic("not enough memory to decode the picture", path,
                                   vcl::TFailureKind::OutOfMemory);
    }
}

std::vector<hgm::PictureAnalysis> AnalyzeImageEveryFrame(const std::string& path,
                                                         const hgm::AnalysisOptions& options,
                                                         const ReadSettings& read,
                                                         const PictureStart& onStart) {
    try {
        const auto stream = OpenInput(path, StandardInputLimit(read));
        hgm::AnalysisOptions limited = options;
        limited.limits = read.limits;
        std::vector<hgm::PictureAnalysis> frames =
            hgm::AnalyzeStreamFrames(*stream, path, limited, onStart);
        RefuseIfInputChanged(*stream);
        for (const auto& frame : frames) RefuseRepairsIfStrict(read, frame.warnings);
        return frames;
    } catch (const vcl::Exception& e) {
        RaiseNamed<vcl::EInvalidGraphic>(path, e);
    } catch (const std::bad_alloc&) {
        throw vcl::EInvalidGraphic("not enough memory to decode the picture", path,
                                   vcl::TFailureKind::OutOfMemory);
    }
}

vcl::Exception NamedFailure(const std::string& path, const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return vcl::Exception("not enough memory to process this image", path,
                              vcl::TFailureKind::OutOfMemory);
    }
    const auto* known = dynamic_cast<const vcl::Exception*>(&error);
    vcl::Exception named = known != nullptr ? *known : vcl::Exception(error.what());
    named.SetFileName(path);
    return named;
}

vcl::Exception NamedFailure(const std::string& path, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return NamedFailure(path, e);
    } catch (...) {
        return vcl::Exception("unexpected failure", path);
    }
}

std::string FileErrorText(const std::string& path, const std::exception& error) {
    return NamedFailure(path, error).what();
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
    if (ec || !std::filesystem::is_directory(path, ec)) {
        throw vcl::EFCreateError(
            "cannot create the output folder" +
                (ec ? " (" + ec.message() + ")" : ": a file of that name exists"),
            path);
    }
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return (std::filesystem::path(folder) / name).string();
}

}  // namespace hgm::cli
