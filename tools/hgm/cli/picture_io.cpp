/*
 * Opens an image named on the command line and runs it through a decoder sink or the analysis, for
 * one frame or for all of them. The steps keep one order: read the stream, make the further pass
 * if there is one, check the input for changes, and last apply --strict to the warnings. A
 * vcl::Exception or a bad_alloc from these steps leaves as EInvalidGraphic; other exception types
 * pass through unchanged.
 */
#include "cli/picture_io.h"

#include <algorithm>
#include <new>

#include "cli/input_file.h"
#include "cli/named_failure.h"
#include "vcl/exception.h"
#include "vcl/stream.h"

namespace hgm::cli {

namespace {

void RefuseRepairsIfStrict(const ReadSettings& read, const std::vector<std::string>& warnings) {
    if (read.strict && !warnings.empty()) {
        // Thrown without a path, which the callers' catch blocks add. Only the first warning is
        // quoted, however many there are.
        throw vcl::EInvalidGraphic(warnings.front() + " (a repaired fault, refused with --strict)");
    }
}

void PassAgain(vcl::TStream& stream, std::int64_t start, const FurtherPass& then,
               std::span<const hgm::PictureAnalysis> analysed) {
    if (!then) return;
    // The analysis has moved the position. `start` was taken right after opening and need not be
    // 0, so the seek goes there.
    stream.SetPosition(start);
    then(stream, analysed);
}

}  // namespace

std::uint64_t StandardInputLimit(const ReadSettings& read) noexcept {
    constexpr std::uint64_t kBytesPerPixel = 8;
    constexpr std::uint64_t kRoom = std::uint64_t{64} << 20;
    // For 1,000,000 pixels this is 8,000,000 + 67,108,864 = 75,108,864 bytes. With the default
    // budget of 1,073,741,824 bytes, the budget takes over above 125,829,120 pixels.
    return std::min(read.limits.MaxPixels * kBytesPerPixel + kRoom, read.memoryBudget);
}

void DecodeImage(const std::string& path, vcl::TPictureSink& sink, const ReadSettings& read,
                 const std::function<const std::vector<std::string>&()>& warnings) {
    try {
        const auto stream = OpenInput(path, StandardInputLimit(read));
        vcl::DecodePicture(*stream, sink, read.limits);
        RefuseIfInputChanged(*stream);
        // warnings() is called only now because the sink gathers its faults during the decode.
        RefuseRepairsIfStrict(read, warnings());
    } catch (const vcl::Exception& e) {
        RaiseNamed<vcl::EInvalidGraphic>(path, e);
    } catch (const std::bad_alloc&) {
        throw vcl::EInvalidGraphic("not enough memory to decode the picture", path,
                                   vcl::TFailureKind::OutOfMemory);
    }
}

hgm::PictureAnalysis AnalyzeImage(const std::string& path, const hgm::AnalysisOptions& options,
                                  const ReadSettings& read, const PictureStart& onStart,
                                  const FurtherPass& then) {
    try {
        const auto stream = OpenInput(path, StandardInputLimit(read));
        const std::int64_t start = stream->Position();
        hgm::AnalysisOptions limited = options;
        limited.limits = read.limits;
        hgm::PictureAnalysis result = hgm::AnalyzeStream(*stream, path, limited, onStart);
        // The span covers the local `result`, so `then` must not keep it beyond the call.
        PassAgain(*stream, start, then, {&result, 1});
        // Follows PassAgain, which reads the same stream again, so that the check covers both
        // passes.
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
                                                         const PictureStart& onStart,
                                                         const FurtherPass& then) {
    try {
        const auto stream = OpenInput(path, StandardInputLimit(read));
        const std::int64_t start = stream->Position();
        hgm::AnalysisOptions limited = options;
        limited.limits = read.limits;
        std::vector<hgm::PictureAnalysis> frames =
            hgm::AnalyzeStreamFrames(*stream, path, limited, onStart);
        PassAgain(*stream, start, then, frames);
        RefuseIfInputChanged(*stream);
        // One repaired frame fails the whole image under --strict; the earliest such frame
        // supplies the message.
        for (const auto& frame : frames) RefuseRepairsIfStrict(read, frame.warnings);
        return frames;
    } catch (const vcl::Exception& e) {
        RaiseNamed<vcl::EInvalidGraphic>(path, e);
    } catch (const std::bad_alloc&) {
        throw vcl::EInvalidGraphic("not enough memory to decode the picture", path,
                                   vcl::TFailureKind::OutOfMemory);
    }
}

}  // namespace hgm::cli
