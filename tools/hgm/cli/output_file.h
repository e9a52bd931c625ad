#pragma once
// The tool's outputs: encoded pictures written through a temporary file in their folder and a
// rename, so that no reader ever sees half a file, and never over an input of the run.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vcl/picture_file.h"

namespace vcl {
class TBitmap;
}

namespace hgm::cli {

std::vector<std::uint8_t> EncodePicture(const vcl::TBitmap& bitmap, vcl::TPictureFormat format);

// Failures raise EFCreateError naming the file; an output that is an input of this run
// (RunInputs) is refused so: InputNotReplacedText(PATH).
void WriteOutputFile(const std::string& path, std::span<const std::uint8_t> contents);
void WriteOutputFile(const std::string& path, const std::string& contents);

// "PATH: is an input of this run, not replaced".
std::string InputNotReplacedText(const std::string& path);
// Its reason alone, for an EFCreateError naming PATH.
const char* InputNotReplacedReason() noexcept;

// A folder for outputs; raises EFCreateError naming it when it cannot be made.
void EnsureFolder(const std::string& path);

// `folder` joined with `name` ("name" alone when folder is empty).
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace hgm::cli
