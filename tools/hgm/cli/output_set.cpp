/*
 * Writes the files of one image as a set: each is added to a TAtomicFileSet, and the Commit at the
 * end puts them in place. A path that is an input of the run is skipped and reported by its index,
 * without failing the others.
 */
#include "cli/output_set.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "cli/input_registry.h"
#include "cli/named_failure.h"
#include "cli/output_file.h"
#include "vcl/atomic_file.h"
#include "vcl/exception.h"

namespace hgm::cli {

std::string ImageOutputFolder(const std::string& root, const std::string& subfolder) {
    return subfolder.empty() ? root : JoinPath(root, subfolder);
}

std::vector<RefusedOutput> WriteImageOutputs(const std::string& root, const std::string& subfolder,
                                             const std::vector<OutputFile>& files) {
    std::vector<RefusedOutput> refused;
    // Returns before EnsureFolder, so an image without files gets no folder.
    if (files.empty()) return refused;
    const std::string folder = ImageOutputFolder(root, subfolder);
    std::error_code ec;
    // Must come before EnsureFolder, whose is_directory test follows links and would accept this
    // one. With an empty subfolder the root itself is used, and that may be a link.
    if (!subfolder.empty() && std::filesystem::is_symlink(folder, ec)) {
        throw vcl::EFCreateError("is a symbolic link; outputs do not follow it", folder);
    }
    EnsureFolder(folder);
    vcl::TAtomicFileSet set;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string path = JoinPath(folder, files[i].name);
        if (RunInputs().IsInput(path)) {
            refused.push_back({i, InputNotReplacedText(path)});
            continue;
        }
        const auto& bytes = files[i].bytes;
        try {
            set.Add(path,
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        } catch (const std::exception& e) {
            RaiseNamed<vcl::EFCreateError>(path, e);
        }
    }
    set.Commit();  // its failures name the file whose rename failed
    return refused;
}

}  // namespace hgm::cli
