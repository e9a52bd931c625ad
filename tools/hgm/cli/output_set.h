#pragma once
// The files one image gives (its charts, its palette sheet, ...), written as one set. Every
// command writes an image's outputs through WriteImageOutputs, so that how a set reaches the disk
// is decided in one place.
#include <cstdint>
#include <string>
#include <vector>

namespace hgm::cli {

struct OutputFile {
    std::string name;  // within the image's folder
    std::vector<std::uint8_t> bytes;
};

// The folder an image's outputs go to: `root` itself, or `root/subfolder` when a batch gives each
// image a folder of its own (a safe name from OutputNamer).
std::string ImageOutputFolder(const std::string& root, const std::string& subfolder);

// An output left out because writing it would replace an input of this run.
struct RefusedOutput {
    std::size_t index;    // in the files given
    std::string message;  // "PATH: is an input of this run, not replaced"
};

// Writes `files` into ImageOutputFolder(root, subfolder), creating the folders as needed. A
// subfolder that is a symbolic link is refused (it could lead the outputs out of root). The
// files are replaced all together or not at all (vcl::TAtomicFileSet): a failure leaves every
// old file of the set as it was and no temporary behind, and raises EFCreateError whose message
// starts with the path that failed. A file that is an input of this run (RunInputs) is left out
// and comes back in the result; the others are still written.
std::vector<RefusedOutput> WriteImageOutputs(const std::string& root, const std::string& subfolder,
                                             const std::vector<OutputFile>& files);

}  // namespace hgm::cli
