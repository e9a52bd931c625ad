#pragma once
// Runs a program as a child process and collects its exit status and output, so that a test can
// load a package without risking its own process.
#include <string>
#include <vector>

namespace packages_test {

struct ChildResult {
    int ExitCode = -1;  // -1 when the child ended on a signal
    int Signal = 0;
    std::string Out;
    std::string Err;
};

ChildResult RunChild(const std::vector<std::string>& argv);

}  // namespace packages_test
