#pragma once
// Reading the images named on the command line and writing the tool's outputs. Every output goes
// through a temporary file in its folder and a rename, so no reader ever sees half a file.
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "vcl/image_limits.h"
#include "vcl/picture_file.h"

namespace vcl {
class TBitmap;
}

namespace hgm::cli {

// Called once a picture's header is read and before its pixels are decoded: the place to wait
// for memory, or to refuse the picture by raising.
using PictureStart = std::function<void(const vcl::TPictureLayout& layout)>;

// Loads the image `path` names (see OpenInput for which files are taken). Failures raise
// EInvalidGraphic "PATH: reason".
void LoadImage(const std::string& path, vcl::TBitmap& bitmap, const vcl::TImageLimits& limits,
               const PictureStart& onStart = {});

// "FILE: reason" for a failure about `path`, without naming the file twice when the toolkit's
// message already starts with it.
std::string FileErrorText(const std::string& path, const std::exception& error);
std::string FileErrorText(const std::string& path, const std::exception_ptr& error);

std::vector<std::uint8_t> EncodePicture(const vcl::TBitmap& bitmap, vcl::TPictureFormat format);

// Failures raise EFCreateError whose message starts with "PATH: "; an output that is an input of
// this run (RunInputs) is refused so: "PATH: is an input of this run, not replaced".
void WriteOutputFile(const std::string& path, std::span<const std::uint8_t> contents);
void WriteOutputFile(const std::string& path, const std::string& contents);

struct OutputFile {
    std::string path;
    std::span<const std::uint8_t> contents;  // owned by the caller
};

struct RefusedOutput {
    std::size_t index;    // in the files given
    std::string message;  // "PATH: is an input of this run, not replaced"
};

// The outputs made from one image, replaced all together or not at all (TAtomicFileSet). An
// output that is an input of this run is left out and the others are written; the refusals come
// back. Any other failure raises EFCreateError naming the output, and then no file of the set is
// replaced.
std::vector<RefusedOutput> WriteOutputSet(std::span<const OutputFile> files);

// A folder for outputs; raises EFCreateError naming it when it cannot be made.
void EnsureFolder(const std::string& path);

// `folder` joined with `name` ("name" alone when folder is empty).
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace hgm::cli
