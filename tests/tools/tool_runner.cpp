/*
 * Runs the tool with posix_spawn, waits for it without a time limit and returns its exit status
 * and output. RunTool and RunToolPiped both go through Run and differ in where standard input
 * comes from and in a callback that feeds the pipe while the child runs. Output is collected in
 * files in a ".capture" folder beside the working folder, which are read after the child is reaped
 * and then removed. The small file helpers at the end serve Run and the tests alike.
 */
#include "tool_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace hgm_test {

namespace {

// Runs the tool; standard input is `stdinPath`, or the read end `pipeIn` of a pipe when >= 0.
RunResult Run(const std::filesystem::path& folder, const std::vector<std::string>& args,
              const std::string& stdoutPath, const std::string& stdinPath, int pipeIn,
              const std::function<void()>& whileRunning) {
    const std::filesystem::path capture = std::filesystem::path(folder).concat(".capture");
    std::filesystem::create_directories(capture);
    const std::string outPath = (capture / "out").string();
    const std::string errPath = (capture / "err").string();

    std::vector<std::string> words{HGM_TOOL_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    // The child performs these actions in the order they are added, so the opens below come before
    // the change of folder.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Already joined with folder, because it is opened before the child changes there; a relative
    // stdoutPath starts at the test's own folder instead.
    const std::string input =
        stdinPath.empty() ? std::string("/dev/null") : (folder / stdinPath).string();
    if (pipeIn >= 0) {
        // The duplicate on descriptor 0 loses close-on-exec and so reaches the tool.
        posix_spawn_file_actions_adddup2(&actions, pipeIn, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
                                     stdoutPath.empty() ? outPath.c_str() : stdoutPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    // Returns an error number instead of setting errno; argv[0] is used as a path, without a
    // search through PATH.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + words[0]);
    // Must come between the start and the wait: input larger than the pipe can hold needs a
    // running reader, and the tool may not end before its input does.
    if (whileRunning) whileRunning();
    int wstatus = 0;
    // Repeated because a signal can interrupt the wait.
    while (waitpid(pid, &wstatus, 0) < 0) {
    }
    RunResult result;
    // A child ended by a signal gives -1 here, not the 128 + signal that ToolProcess reports.
    result.Status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    // With a stdoutPath nothing creates this file, and ReadFile turns the missing file into an
    // empty string.
    result.Out = ReadFile(outPath);
    result.Err = ReadFile(errPath);
    std::filesystem::remove_all(capture);
    return result;
}

}  // namespace

RunResult RunTool(const std::filesystem::path& folder, const std::vector<std::string>& args,
                  const std::string& stdoutPath, const std::string& stdinPath) {
    return Run(folder, args, stdoutPath, stdinPath, -1, {});
}

RunResult RunToolPiped(const std::filesystem::path& folder, const std::vector<std::string>& args,
                       const std::string& input) {
    std::signal(SIGPIPE, SIG_IGN);  // a tool that stops reading must not stop the test
    int fds[2];
    // Close-on-exec keeps the write end out of the tool, which would otherwise hold its own input
    // open and wait forever.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // The child keeps only its duplicate of the read end; the writer's end closes when all is
    // written, so the tool sees the end of its input.
    const auto result = Run(folder, args, "", "", fds[0], [&] {
        ::close(fds[0]);
        std::size_t at = 0;
        while (at < input.size()) {
            // A blocking write may take part of the data, so the loop goes on from what was
            // accepted.
            const auto n = ::write(fds[1], input.data() + at, input.size() - at);
            if (n <= 0) break;  // the tool stopped reading
            at += static_cast<std::size_t>(n);
        }
        ::close(fds[1]);
    });
    return result;
}

// Binary mode keeps each byte as it is. A file that cannot be opened reads as empty, without an
// error.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& contents) {
    // Replaces any earlier contents; the stream is flushed and closed on return.
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order, so sorting makes the result comparable with a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace hgm_test
