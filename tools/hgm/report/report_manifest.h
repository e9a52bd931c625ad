#pragma once
// The files a report wrote into its folder, recorded there (kReportManifestName, one path
// relative to the folder a line), so that a run into the same folder replaces its own earlier
// output: what the earlier run wrote and this one did not is removed, and nothing else is.
#include <string>
#include <vector>

namespace hgm::cli {

inline constexpr const char* kReportManifestName = "report-files.txt";

// The paths the folder's manifest lists; none when it has none. A line that is not a path this
// command could have written (one or two plain names, as the image folders' are) is skipped.
std::vector<std::string> ReadReportManifest(const std::string& folder);

// Records `written` (relative paths) as the folder's manifest.
void WriteReportManifest(const std::string& folder, const std::vector<std::string>& written);

// Removes each file of `before` that is not in `now`, when it is still a plain file (not a link)
// and no input of this run, then the folders that left empty. Returns how many were removed.
std::size_t RemoveEarlierReportFiles(const std::string& folder,
                                     const std::vector<std::string>& before,
                                     const std::vector<std::string>& now);

}  // namespace hgm::cli
