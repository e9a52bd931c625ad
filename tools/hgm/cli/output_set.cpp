#include "cli/output_set.h"

#include <filesystem>
#include <system_error>

#include "cli/picture_io.h"
#include "vcl/exception.h"

namespace hgm::cli {

std::string ImageOutputFolder(const std::string& root, const std::string& subfolder) {
    return subfolder.empty() ? root : JoinPath(root, subfolder);
}

void WriteImageOutputs(const std::string& root, const std::string& subfolder,
                       const std::vector<OutputFile>& files) {
    if (files.empty()) return;
    const std::string folder = ImageOutputFolder(root, subfolder);
    std::error_code ec;
    if (!subfolder.empty() && std::filesystem::is_symlink(folder, ec)) {
        throw vcl::EFCreateError(folder + ": is a symbolic link; outputs do not follow it");
    }
    EnsureFolder(folder);
    for (const auto& file : files) WriteOutputFile(JoinPath(folder, file.name), file.bytes);
}

}  // namespace hgm::cli
