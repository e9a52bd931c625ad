/*
 * Starts the binary at HGM_TOOL_PATH with fork and execve, and reports how it ended. The
 * constructor does all work that allocates or looks things up before the fork; StartChild then
 * applies the redirections, limits and user in the child and replaces it with the tool. Output
 * goes to files in a ".process" folder beside the working folder, read back by Wait once the child
 * has ended, so a chatty tool cannot block on a full pipe. A positive pid_ means a child not yet
 * reaped: Wait sets it to -1, after which Signal and the destructor leave that process number
 * alone.
 */
#include "tool_process.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "tool_runner.h"

extern char** environ;

namespace hgm_test {
namespace {

// In the child, between fork and exec: system calls only.
[[noreturn]] void StartChild(const ToolOptions& options, gid_t group, const std::string& outPath,
                             const std::string& errPath, int stdinRead,
                             const std::vector<char*>& argv, const std::vector<char*>& envp) {
    // Each setup step has its own exit code, so a shellStatus from 120 to 125 tells which one
    // failed; 127 means execve returned. _exit skips the exit handlers and stream buffers copied
    // from the test runner.
    auto fail = [](int code) { ::_exit(code); };
    int in = stdinRead;
    // A pipe from the parent wins over stdinPath.
    if (in < 0) {
        in = ::open(options.stdinPath ? options.stdinPath->c_str() : "/dev/null", O_RDONLY);
    }
    // All files are opened before chdir and before the user switch, so relative paths start at the
    // test runner's folder and the runner's own rights apply.
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) fail(120);
    // dup2 leaves close-on-exec off in the copy, so descriptor 0 outlives execve while the pipe's
    // original end closes.
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) fail(121);
    if (::chdir(options.folder.c_str()) != 0) fail(122);
    if (options.maxFileBytes) {
        ::signal(SIGXFSZ, SIG_DFL);  // as a shell leaves it: the tool must ignore it itself
        // Soft and hard limit are equal, so an unprivileged tool cannot raise it again.
        const rlimit limit{*options.maxFileBytes, *options.maxFileBytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) fail(123);
    }
    if (options.maxProcesses) {
        // The kernel counts every process of the real user against this limit, not just the tool's
        // own children.
        const rlimit limit{*options.maxProcesses, *options.maxProcesses};
        if (::setrlimit(RLIMIT_NPROC, &limit) != 0) fail(124);
    }
    if (options.user) {
        // The user changes last: setgroups and setgid need the root rights that setuid gives up.
        if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(*options.user) != 0) {
            fail(125);
        }
    }
    // The test runner's own signal dispositions must not leak into the tool.
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(s, SIG_DFL);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
}

}  // namespace

ToolProcess::ToolProcess(const ToolOptions& options) {
    // concat adds to the last name without a separator: "/tmp/a" gives "/tmp/a.process", a sibling
    // that does not show up in the tool's working folder.
    capture_ = std::filesystem::path(options.folder).concat(".process");
    std::filesystem::create_directories(capture_);
    std::filesystem::permissions(capture_, std::filesystem::perms::all);
    const std::string outPath =
        options.stdoutPath ? *options.stdoutPath : (capture_ / "out").string();
    captureOut_ = !options.stdoutPath;
    const std::string errPath = (capture_ / "err").string();

    std::vector<std::string> words{HGM_TOOL_PATH};
    words.insert(words.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    // argv points into the strings of words, which must not change from here until the fork.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // The extra variables replace any of the same name the test runner has.
    std::vector<std::string> environment = options.environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        // The name keeps its '=', so an extra "PATH=/x" replaces "PATH=/bin" but leaves "PATHS=1"
        // alone.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const auto& extra : options.environment)
            replaced = replaced || extra.starts_with(name);
        if (!replaced) environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    gid_t group = 0;
    if (options.user) {
        // Looked up before the fork because it is more than a system call; the gid is copied out
        // since the record belongs to the C library.
        const passwd* user = ::getpwuid(*options.user);
        if (user == nullptr) throw std::runtime_error("no such user");
        group = user->pw_gid;
    }
    int pipeEnds[2] = {-1, -1};
    // Close-on-exec drops the child's copy of the write end; with it open the tool would never see
    // the end of its input.
    if (options.stdinBytes && ::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("cannot fork");
    // StartChild does not return, so everything below runs in the parent.
    if (pid_ == 0) StartChild(options, group, outPath, errPath, pipeEnds[0], argv, envp);
    if (options.stdinBytes) {
        ::close(pipeEnds[0]);
        // Small contents fit in the pipe; a child that stops reading early is no failure.
        const auto old = ::signal(SIGPIPE, SIG_IGN);
        std::size_t done = 0;
        while (done < options.stdinBytes->size()) {
            // A write may take just a part, and it blocks while the pipe is full. Wait's timeout
            // starts after this loop, so it does not cover the writing.
            const ssize_t n = ::write(pipeEnds[1], options.stdinBytes->data() + done,
                                      options.stdinBytes->size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(pipeEnds[1]);
        ::signal(SIGPIPE, old);
    }
}

ToolProcess::~ToolProcess() {
    // Still positive when Wait was not called or threw. Killing is not enough: waitpid removes the
    // zombie.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(capture_, ec);
}

void ToolProcess::Signal(int signal) const {
    if (pid_ > 0) ::kill(pid_, signal);
}

ToolOutcome ToolProcess::Wait(std::chrono::milliseconds timeout) {
    ToolOutcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    rusage usage{};
    for (;;) {
        // Gives 0 while the child runs, so neither test below applies and the loop sleeps. wait4
        // also fills in the resource use of this one child.
        const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
        if (done == pid_) break;
        if (done < 0 && errno != EINTR) throw std::runtime_error("wait4 failed");
        // Checked after the poll, so a child that has already ended is not called timed out, even
        // with a timeout of 0.
        if (std::chrono::steady_clock::now() >= deadline) {
            outcome.timedOut = true;
            ::kill(pid_, SIGKILL);
            ::wait4(pid_, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pid_ = -1;
    // Exit code 3 gives 3; a child killed by SIGKILL (9) gives 137.
    outcome.shellStatus = WIFEXITED(status)     ? WEXITSTATUS(status)
                          : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                                : -1;
    outcome.maxRssKiB = usage.ru_maxrss;
    if (captureOut_) outcome.out = ReadFile(capture_ / "out");
    outcome.err = ReadFile(capture_ / "err");
    return outcome;
}

ToolOptions Options(const std::filesystem::path& folder, std::vector<std::string> args) {
    ToolOptions options;
    options.folder = folder;
    options.args = std::move(args);
    return options;
}

ToolOutcome RunToolWith(const ToolOptions& options, std::chrono::milliseconds timeout) {
    // Wait copies the output into its result before the destructor removes the capture folder.
    ToolProcess process(options);
    return process.Wait(timeout);
}

std::optional<uid_t> UnprivilegedUser() {
    if (::geteuid() != 0) return std::nullopt;
    const passwd* nobody = ::getpwnam("nobody");
    // A "nobody" with uid 0 would be root again, so it counts as absent.
    if (nobody == nullptr || nobody->pw_uid == 0) return std::nullopt;
    return nobody->pw_uid;
}

}  // namespace hgm_test
