/*
 * Starts a program with its standard output and error each tied to a pipe, gathers both streams
 * until they end, then waits for the child and records its exit status or signal. The parent
 * closes its write ends before it reads, as a pipe reports its end only once no writer is left.
 * Both pipes are polled together, so a child that fills one cannot block while the parent waits on
 * the other.
 */
#include "child_process.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

extern char** environ;

namespace packages_test {
namespace {

struct Pipe {
    int ends[2] = {-1, -1};
    Pipe() {
        if (::pipe(ends) != 0) throw std::runtime_error("pipe failed");
    }
    ~Pipe() {
        for (int& e : ends) {
            if (e >= 0) ::close(e);
        }
    }
    void CloseWrite() {
        ::close(ends[1]);
        // Marks the end as closed, so the destructor does not close a number that may by then
        // belong to another descriptor.
        ends[1] = -1;
    }
};

}  // namespace

// The first element must be a path, since posix_spawn does not search PATH.
ChildResult RunChild(const std::vector<std::string>& argv) {
    Pipe out;
    Pipe err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.ends[1], 2);
    posix_spawn_file_actions_addclose(&actions, out.ends[0]);
    posix_spawn_file_actions_addclose(&actions, err.ends[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
    out.CloseWrite();
    err.CloseWrite();

    ChildResult result;
    std::array<pollfd, 2> fds = {{{out.ends[0], POLLIN, 0}, {err.ends[0], POLLIN, 0}}};
    std::array<std::string*, 2> sinks = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) break;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                // poll skips negative entries; the Pipe still owns the descriptor and closes it.
                fds[i].fd = -1;
                --open;
            } else {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace packages_test
