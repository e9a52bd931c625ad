/*
 * Keeps the list of files a report run wrote and uses it to clear away what a later run no longer
 * writes. Reading and writing use the same file name, so a run must read the earlier list before
 * it records its own. Each path is checked for its form both on reading and again before removal,
 * because the list is a text file that anyone may have edited. What cannot be examined or removed
 * is passed over and not counted.
 */
#include "report/report_manifest.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "cli/input_registry.h"
#include "cli/output_file.h"

namespace hgm::cli {
namespace {

// The leading # and the spaces are not allowed in a plain name, so the reader drops this line by
// its ordinary check and needs no rule for comments. Text that passed as a name would be taken for
// a file.
constexpr const char* kFirstLine = "# the files hgm report wrote here; the next run replaces them";

// One name as the report gives them: letters, digits, '-', '_' and '.', not starting with '.'.
bool PlainName(const std::string& name) {
    // Refusing a leading dot also rules out "." and "..", so no path can climb out of the report
    // folder.
    if (name.empty() || name.front() == '.' || name.size() > 255) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold for bytes above 127.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
}

// Allows one folder at most, since a second slash would fall into the last part, where it is
// refused. So a/red.png passes, while a/b/red.png, ../red.png and /red.png do not, the last for
// its empty first part.
bool WrittenPath(const std::string& path) {
    const auto slash = path.find('/');
    if (slash == std::string::npos) return PlainName(path);
    return PlainName(path.substr(0, slash)) && PlainName(path.substr(slash + 1));
}

}  // namespace

std::vector<std::string> ReadReportManifest(const std::string& folder) {
    std::vector<std::string> paths;
    // A manifest that is missing or cannot be opened makes the first getline fail, which gives an
    // empty list and no error.
    std::ifstream in(JoinPath(folder, kReportManifestName));
    for (std::string line; std::getline(in, line);) {
        if (WrittenPath(line)) paths.push_back(line);
    }
    return paths;
}

void WriteReportManifest(const std::string& folder, const std::vector<std::string>& written) {
    std::string text = std::string(kFirstLine) + "\n";
    // Paths are not checked here. One that WrittenPath refuses would be dropped at the next
    // reading, and its file would then never be removed.
    for (const auto& path : written) text += path + "\n";
    WriteOutputFile(JoinPath(folder, kReportManifestName), text);
}

// With a/red.png and b/red.png before and only a/red.png now, b/red.png is removed, then b if
// nothing else is in it, and the result is 1: folders are not counted.
std::size_t RemoveEarlierReportFiles(const std::string& folder,
                                     const std::vector<std::string>& before,
                                     const std::vector<std::string>& now) {
    const std::set<std::string> kept(now.begin(), now.end());
    std::set<std::string> folders;
    std::size_t removed = 0;
    for (const auto& path : before) {
        // The form is tested again because the list comes from the caller, who need not have got
        // it from ReadReportManifest.
        if (kept.count(path) != 0 || !WrittenPath(path)) continue;
        const std::filesystem::path file = JoinPath(folder, path);
        const auto slash = path.find('/');
        std::error_code ec;
        if (slash != std::string::npos) {
            // A folder that became a link is not entered.
            const std::filesystem::path parent = JoinPath(folder, path.substr(0, slash));
            // symlink_status looks at the link itself, not its target. A missing folder or a
            // failed query gives another type too, so both end here without a throw.
            if (std::filesystem::symlink_status(parent, ec).type() !=
                std::filesystem::file_type::directory) {
                continue;
            }
            // Noted before the file itself is examined, so a folder whose listed files are already
            // gone can still be cleared away.
            folders.insert(parent.string());
        }
        // A file deleted meanwhile has no regular type and is skipped. The input test keeps a run
        // from deleting a picture it was asked to read.
        if (std::filesystem::symlink_status(file, ec).type() !=
                std::filesystem::file_type::regular ||
            RunInputs().IsInput(file.string())) {
            continue;
        }
        if (std::filesystem::remove(file, ec)) ++removed;
    }
    // Runs after all the files are gone, since a folder may hold several of them. One that still
    // holds anything stays, as does one that cannot be read.
    for (const auto& emptied : folders) {
        std::error_code ec;
        if (std::filesystem::is_empty(emptied, ec) && !ec) std::filesystem::remove(emptied, ec);
    }
    return removed;
}

}  // namespace hgm::cli
