#pragma once
// Reading the images named on the command line: files or standard input, decoded into a sink or
// analysed band by band, within the batch's limits.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "hgm/picture_analysis.h"
#include "vcl/exception.h"
#include "vcl/image_limits.h"
#include "vcl/picture_file.h"

namespace hgm::cli {

// Called once a picture's header is read and before its pixels are decoded: the place to wait
// for memory, or to refuse the picture by raising.
using PictureStart = std::function<void(const vcl::TPictureLayout& layout)>;

// Called once the frames are analysed, with their analyses and the input still open at the
// position the analysis read from: a further pass over the same bytes (standard input included),
// whose failures are the image's.
using FurtherPass =
    std::function<void(vcl::TStream& stream, std::span<const hgm::PictureAnalysis> analysed)>;

// How a batch reads each of its images; the batch's settings carry it to every read.
struct ReadSettings {
    vcl::TImageLimits limits;                             // --max-pixels
    std::uint64_t memoryBudget = std::uint64_t{1} << 30;  // --max-memory, in bytes
    // --strict: a fault the decoder repaired fails the image, "PATH: reason (a repaired fault,
    // refused with --strict)", instead of becoming a warning.
    bool strict = false;
};

// Decodes the image `path` names, a regular file or "-" for standard input (see OpenInput), into
// `sink`, which must have seen the whole picture (End) when this returns; `warnings` gives the
// faults the sink was told of, for --strict. Failures raise with "PATH: reason".
void DecodeImage(const std::string& path, vcl::TPictureSink& sink, const ReadSettings& read,
                 const std::function<const std::vector<std::string>&()>& warnings);

// Analyses the image `path` names (as DecodeImage reads it) band by band through the unit's plain
// API, never holding the whole picture; the picture's limits are read.limits, whatever
// options.limits says. Failures raise with "PATH: reason".
hgm::PictureAnalysis AnalyzeImage(const std::string& path, const hgm::AnalysisOptions& options,
                                  const ReadSettings& read, const PictureStart& onStart = {},
                                  const FurtherPass& then = {});

// AnalyzeImage of every frame, in order (hgm::AnalyzeStreamFrames).
std::vector<hgm::PictureAnalysis> AnalyzeImageEveryFrame(const std::string& path,
                                                         const hgm::AnalysisOptions& options,
                                                         const ReadSettings& read,
                                                         const PictureStart& onStart = {},
                                                         const FurtherPass& then = {});

// The most bytes standard input may hold when reading so: a picture of the most pixels stored
// raw at 16 bits in four channels, and room for what a file holds besides; never more than the
// batch's memory budget, since the bytes are held while the picture is analysed.
std::uint64_t StandardInputLimit(const ReadSettings& read) noexcept;

}  // namespace hgm::cli
