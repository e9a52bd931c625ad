#pragma once
// Runs a program as a child process and collects its exit status and output, so that a test can
// load a package without risking its own process.
#include <string>
#include <vector>

namespace packages_test {

struct ChildResult {
    int exitCode = -1;  // -1 when the child ended on a signal
    int signal = 0;
    std::string out;
    std::string err;
};

ChildResult RunChild(const std::vector<std::string>& argv);

}  // namespace packages_test
