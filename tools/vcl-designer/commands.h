#pragma once
// The host's three commands. Each prints its report to `out` and raises vcl::Exception (with the
// file and the fault) for a refusal; whatever it loaded is unloaded again before it returns.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace designer {

void Info(const std::filesystem::path& package, bool json, std::ostream& out);
void Palette(const std::vector<std::filesystem::path>& packages, bool json, std::ostream& out);
void Place(const std::filesystem::path& package, const std::string& className, bool json,
           std::ostream& out);

}  // namespace designer
