#pragma once
// The package file as the loader reads it once: the image, its description, and whether the
// dynamic loader may be handed the file. Raises EPackageError "FILE: not a package: REASON" as
// ReadPackageFile does.
#include <filesystem>

#include "packages/elf_file.h"
#include "vcl/package_info.h"

namespace vcl {

elf::File ReadPackageImage(const std::filesystem::path& file);
TPackageFileInfo DescribePackageImage(const elf::File& image, const std::filesystem::path& file);

}  // namespace vcl
