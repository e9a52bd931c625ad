#pragma once
// The tool's commands. Each takes the words after its name and returns the exit status:
// 0 done, 1 a file could not be read or written. Wrong arguments raise UsageError (status 2).
#include <string>
#include <vector>

namespace hgm::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFileError = 1;
inline constexpr int kExitUsage = 2;

using Words = std::vector<std::string>;

int HistogramCommand(const Words& args);
int InfoCommand(const Words& args);
int ColorsCommand(const Words& args);
int CompareCommand(const Words& args);
int GradientCommand(const Words& args);
int ReportCommand(const Words& args);
int DemoCommand(const Words& args);

}  // namespace hgm::cli
