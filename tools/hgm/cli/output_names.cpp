/*
 * Derives a folder name for each image of a batch from its path and keeps those names distinct.
 * SafeBaseName reduces a path to a short plain component; OutputNamer hands it out, or adds a
 * number when its lower-case form is already in the set. ImageFolderNames fills that set with the
 * reserved names and the root's non-folder entries before the first claim, because a name taken
 * later cannot undo a claim. Claims run in image order, so an earlier image has first choice.
 */
#include "cli/output_names.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "cli/console.h"
#include "cli/output_file.h"
#include "vcl/ascii_text.h"

namespace hgm::cli {
namespace {

constexpr std::size_t kMaxNameLength = 64;

// The entries of `root` that cannot be an image's folder: files, links and the like. A folder of
// that name is reused, as by an earlier run into the same place.
std::vector<std::string> EntriesThatAreNoFolders(const std::string& root) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator entries(root.empty() ? "." : root, ec);
    // An error ends the scan without a report, so a root that does not exist yet simply gives no
    // names.
    for (; !ec && entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
        std::error_code typeError;
        // is_directory follows links, so the second test is what lists a link to a folder;
        // WriteImageOutputs would refuse such a subfolder.
        if (!entries->is_directory(typeError) || entries->is_symlink(typeError)) {
            names.push_back(entries->path().filename().string());
        }
    }
    return names;
}

}  // namespace

std::string SafeBaseName(std::string_view path) {
    if (path == "-") return "stdin";
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    if (const auto slash = path.rfind('/'); slash != std::string_view::npos) {
        path.remove_prefix(slash + 1);
    }
    // A dot in first place starts no extension: ".png" stays whole here and ends up as "png",
    // while "a.tar.gz" loses only ".gz".
    if (const auto dot = path.rfind('.'); dot != std::string_view::npos && dot > 0) {
        path = path.substr(0, dot);
    }
    std::string name;
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        const bool plain = std::isalnum(u) || c == '-' || c == '_' || c == '.';
        if (!plain && !name.empty() && name.back() == '_') continue;  // one '_' per run
        name += plain ? c : '_';
    }
    const auto first = name.find_first_not_of("._");
    name = first == std::string::npos ? std::string() : name.substr(first);
    while (!name.empty() && (name.back() == '.' || name.back() == '_')) name.pop_back();
    // The cut can leave a dot at the new end, hence the second trim after it.
    if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
    while (!name.empty() && name.back() == '.') name.pop_back();
    return name.empty() ? "image" : name;
}

OutputNamer::OutputNamer(std::initializer_list<std::string_view> reserved) {
    for (const auto name : reserved) used_.insert(vcl::LowerAsciiText(name));
}

void OutputNamer::Take(std::string_view name) {
    used_.insert(vcl::LowerAsciiText(name));
}

std::string OutputNamer::Claim(std::string_view path, std::string* wanted) {
    const std::string base = SafeBaseName(path);
    if (wanted != nullptr) *wanted = base;
    std::string candidate = base;
    // The insert both tests a name and takes it. For x/a.png, y/A.png and z/a.png the results are
    // "a", "A-2" and "a-3". The number comes after the length cut, so a claimed name can exceed
    // kMaxNameLength.
    for (int n = 2; !used_.insert(vcl::LowerAsciiText(candidate)).second; ++n) {
        candidate = base + "-" + std::to_string(n);
    }
    return candidate;
}

std::vector<std::string> ImageFolderNames(const std::vector<std::string>& images,
                                          std::initializer_list<std::string_view> reserved,
                                          const std::string& root, bool quiet) {
    OutputNamer namer(reserved);
    for (const auto& name : EntriesThatAreNoFolders(root)) namer.Take(name);
    std::vector<std::string> names;
    names.reserve(images.size());
    for (const auto& image : images) {
        std::string wanted;
        names.push_back(namer.Claim(image, &wanted));
        if (!quiet && names.back() != wanted) {
            PrintError(image + ": note: its outputs go to " + JoinPath(root, names.back()) +
                       ", since the name " + wanted + " is taken");
        }
    }
    return names;
}

}  // namespace hgm::cli
