// The progress line: on a terminal, a batch that runs longer than a second shows "COMMAND: N/M
// images" on standard error, cleared before every record and at the end; --quiet keeps it and
// nothing else; never when standard error is not a terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "image_fixtures.h"
#include "tool_runner.h"

namespace hgm_test {
namespace {

struct TerminalRun {
    int Status = -1;
    std::string Terminal;  // what the tool wrote on standard error, a terminal
    std::string Out;       // standard output, a file
    std::chrono::steady_clock::duration Took{};
};

// Runs `hgm ARGS...` in `folder` with standard error on a pseudo-terminal and `input` on
// standard input, a pipe that stays empty for `inputAfter`: an image "-" among the arguments
// holds the batch that long, whatever the speed of the rest.
TerminalRun RunOnTerminal(const std::filesystem::path& folder, const std::vector<std::string>& args,
                          const std::string& input, std::chrono::milliseconds inputAfter) {
    const std::string outPath = (folder / "stdout.txt").string();
    std::vector<std::string> words{HGM_TOOL_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    if (pipe(pipeEnds) != 0) return {};
    const auto start = std::chrono::steady_clock::now();
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0 || !std::freopen(outPath.c_str(), "w", stdout) ||
            dup2(pipeEnds[0], STDIN_FILENO) < 0) {
            _exit(127);
        }
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[0]);
    TerminalRun run;
    if (pid < 0) {
        close(pipeEnds[1]);
        return run;
    }
    std::thread feeder([&input, inputAfter, writeEnd = pipeEnds[1]] {
        std::this_thread::sleep_for(inputAfter);
        for (std::size_t done = 0; done < input.size();) {
            const ssize_t n = write(writeEnd, input.data() + done, input.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        close(writeEnd);
    });
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once the child has closed the terminal
        run.Terminal.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    feeder.join();
    close(master);
    run.Took = std::chrono::steady_clock::now() - start;
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = ReadFile(folder / "stdout.txt");
    return run;
}

TEST(ProgressLine, ALongBatchOnATerminalShowsItsProgressAndClearsIt) {
    fixtures::TempFolder dir;
    WriteBlankOneBitPng(dir / "big.png", 3000, 2000);
    const std::string picture = ReadFile(dir / "big.png");
    // The second image comes on standard input after 1.6 s: the progress line is due after it.
    const std::vector<std::string> images{"big.png", "-", "big.png"};
    const struct {
        const char* name;
        std::vector<std::string> options;
        bool records;
    } rows[] = {
        {"text", {"colors", "-j", "1"}, true},
        {"quiet", {"colors", "-j", "1", "--quiet"}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = row.options;
        args.insert(args.end(), images.begin(), images.end());
        const TerminalRun run =
            RunOnTerminal(dir.Path(), args, picture, std::chrono::milliseconds(1600));
        ASSERT_EQ(run.Status, 0) << run.Terminal;
        EXPECT_EQ(run.Out.empty(), !row.records);
        ASSERT_GE(run.Took, std::chrono::milliseconds(1600));
        EXPECT_NE(run.Terminal.find("\r\033[Kcolors: 2/3 images"), std::string::npos)
            << run.Terminal;
        EXPECT_TRUE(run.Terminal.ends_with("\r\033[K")) << "the line is cleared at the end";
    }
}

TEST(ProgressLine, IsNeverShownOffATerminal) {
    fixtures::TempFolder dir;
    WriteBlankOneBitPng(dir / "big.png", 3000, 2000);
    std::vector<std::string> args{"colors", "-j", "1"};
    args.insert(args.end(), 8, "big.png");
    const auto run = RunTool(dir.Path(), args);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "");
}

}  // namespace
}  // namespace hgm_test
