#pragma once
// Running the built hgm binary as a child that a test can watch and signal while it runs, under
// resource limits, as another user, with given standard input; its end is reported as a shell
// reports it (128 + signal for a child ended by a signal).
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hgm_test {

struct ToolOptions {
    std::filesystem::path folder;  // working directory
    std::vector<std::string> args;
    std::optional<std::string> stdinBytes;  // bytes for standard input (else /dev/null)
    std::optional<std::string> stdinPath;   // or a file to read it from
    std::optional<std::string> stdoutPath;  // standard output to this file (else captured)
    std::optional<rlim_t> maxProcesses;     // RLIMIT_NPROC
    std::optional<rlim_t> maxFileBytes;     // RLIMIT_FSIZE, SIGXFSZ at its default
    std::optional<uid_t> user;              // run as this user (the caller must be root)
    std::vector<std::string> environment;   // extra NAME=VALUE
};

// Options for running `hgm ARGS...` in `folder`, nothing else set.
ToolOptions Options(const std::filesystem::path& folder, std::vector<std::string> args);

struct ToolOutcome {
    bool timedOut = false;  // and was killed
    int shellStatus = -1;   // exit status, or 128 + signal
    std::string out;
    std::string err;
    long maxRssKiB = 0;  // the child's peak resident memory
};

class ToolProcess {
  public:
    explicit ToolProcess(const ToolOptions& options);  // starts it
    ~ToolProcess();                                    // kills it if it still runs
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    pid_t Pid() const noexcept { return pid_; }
    void Signal(int signal) const;
    // Waits at most `timeout`; a child still running then is killed and reported as timed out.
    ToolOutcome Wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));

  private:
    pid_t pid_ = -1;
    std::filesystem::path capture_;
    bool captureOut_ = true;
};

// Runs to the end (bounded by `timeout`).
ToolOutcome RunToolWith(const ToolOptions& options,
                        std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The unprivileged user "nobody", when the tests run as root and it exists.
std::optional<uid_t> UnprivilegedUser();

}  // namespace hgm_test
