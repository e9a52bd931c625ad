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
// image a folder of its own (a safe name from TOutputNamer).
std::string ImageOutputFolder(const std::string& root, const std::string& subfolder);

// Writes `files` into ImageOutputFolder(root, subfolder), creating the folders as needed. A
// subfolder that is a symbolic link is refused (it could lead the outputs out of root). Each
// file is written under a temporary name and renamed into place. Raises EFCreateError whose
// message starts with the path that failed.
void WriteImageOutputs(const std::string& root, const std::string& subfolder,
                       const std::vector<OutputFile>& files);

}  // namespace hgm::cli
