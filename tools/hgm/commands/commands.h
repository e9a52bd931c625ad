#pragma once
// The tool's commands. Each takes the words after its name and returns the exit status:
// 0 done, 1 a file could not be read or written. Wrong arguments raise EUsageError (status 2).
#include <string>
#include <vector>

namespace hgm::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFileError = 1;
inline constexpr int kExitUsage = 2;

using TWords = std::vector<std::string>;

int HistogramCommand(const TWords& args);
int InfoCommand(const TWords& args);
int ColorsCommand(const TWords& args);
int GradientCommand(const TWords& args);
int ReportCommand(const TWords& args);
int DemoCommand(const TWords& args);

}  // namespace hgm::cli
