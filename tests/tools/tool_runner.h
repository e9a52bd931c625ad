#pragma once
// Running the built hgm binary from a test: in a given folder, with its standard output and
// standard error captured, and its exit status.
#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace hgm_test {

struct RunResult {
    int Status = -1;  // the exit status; -1 when the process did not exit normally
    std::string Out;
    std::string Err;
};

// Runs `hgm ARGS...` with `folder` as its working directory. Standard output goes to
// `stdoutPath` instead of being captured when one is given; standard input comes from
// `stdinPath` (relative to `folder`), or is empty.
RunResult RunTool(const std::filesystem::path& folder, const std::vector<std::string>& args,
                  const std::string& stdoutPath = "", const std::string& stdinPath = "");

// The same with `input` written into a pipe on standard input, as `cat FILE | hgm ...` gives it.
RunResult RunToolPiped(const std::filesystem::path& folder, const std::vector<std::string>& args,
                       const std::string& input);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& contents);
// Names of the entries of a folder, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

}  // namespace hgm_test
