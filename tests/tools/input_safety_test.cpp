// Nothing hangs, nothing aborts: inputs that are not regular files are refused without being
// opened for a blocking read, and a low process limit leaves the tool with the threads it gets.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "fault_fixtures.h"
#include "image_fixtures.h"
#include "tool_process.h"
#include "tool_runner.h"

namespace hgm_test {
namespace {

namespace fs = std::filesystem;

// A listening socket's file in the folder, for as long as the object lives.
class SocketFile {
  public:
    explicit SocketFile(const fs::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = path.string();
        if (fd_ < 0 || name.size() >= sizeof address.sun_path) return;
        name.copy(address.sun_path, name.size());
        ok_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(fd_, 1) == 0;
    }
    ~SocketFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    SocketFile(const SocketFile&) = delete;
    SocketFile& operator=(const SocketFile&) = delete;
    bool Ok() const noexcept { return ok_; }

  private:
    int fd_;
    bool ok_ = false;
};

TEST(InputSafety, InputsThatAreNotRegularFilesAreRefusedWithoutBlocking) {
    struct Kind {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Kind kinds[] = {
        {"fifo.png", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"zero.png", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"tty.png", [](const fs::path& p) { fs::create_symlink("/dev/tty", p); }},
    };
    const std::vector<std::vector<std::string>> commands = {{"colors"},
                                                            {"colors", "--json"},
                                                            {"histogram", "-o", "out"},
                                                            {"info", "-o", "out"},
                                                            {"report", "-o", "out"}};
    for (const Kind& kind : kinds) {
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(kind.name) + " " + command[0]);
            fixtures::TempFolder dir;
            kind.make(dir / kind.name);
            WritePngFixture(dir / "good.png", PngKind::Rgb8);
            std::vector<std::string> args = command;
            args.push_back(kind.name);
            if (command[0] == "colors" || command[0] == "report") args.push_back("good.png");
            const ToolOutcome run =
                RunToolWith(Options(dir.Path(), args), std::chrono::seconds(20));
            ASSERT_FALSE(run.timedOut) << "the tool blocked on " << kind.name;
            EXPECT_EQ(run.shellStatus, 1);
            EXPECT_NE(run.err.find(std::string("hgm: ") + kind.name + ": not a regular file\n"),
                      std::string::npos)
                << run.err;
            if (command[0] == "colors") {
                EXPECT_NE(run.out.find("good.png"), std::string::npos) << "the batch goes on";
            }
        }
    }
}

TEST(InputSafety, ASocketIsRefusedToo) {
    fixtures::TempFolder dir;
    SocketFile socket(dir / "socket.png");
    ASSERT_TRUE(socket.Ok());
    WritePngFixture(dir / "good.png", PngKind::Rgb8);
    const ToolOutcome run = RunToolWith(Options(dir.Path(), {"colors", "socket.png", "good.png"}),
                                        std::chrono::seconds(20));
    EXPECT_EQ(run.shellStatus, 1);
    EXPECT_EQ(run.err, "hgm: socket.png: not a regular file\n");
    EXPECT_EQ(run.out, "2\tgood.png\n");
}

TEST(InputSafety, StandardInputIsReadWhenAskedForAsDash) {
    fixtures::TempFolder dir;
    WritePngFixture(dir / "good.png", PngKind::Rgb8);
    const std::string picture = ReadFile(dir / "good.png");
    ToolOptions piped = Options(dir.Path(), {"colors", "-"});
    piped.stdinBytes = picture;
    const ToolOutcome fromPipe = RunToolWith(piped, std::chrono::seconds(20));
    EXPECT_EQ(fromPipe.shellStatus, 0) << fromPipe.err;
    EXPECT_EQ(fromPipe.out, "2\t-\n");
    ToolOptions redirected = Options(dir.Path(), {"colors", "-"});
    redirected.stdinPath = (dir / "good.png").string();
    const ToolOutcome fromFile = RunToolWith(redirected, std::chrono::seconds(20));
    EXPECT_EQ(fromFile.shellStatus, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, "2\t-\n");
}

// RLIMIT_NPROC counts the user's processes and threads; root is exempt, so the child runs as
// "nobody" when the tests run as root. A limit of 1 leaves no room for any thread.
TEST(InputSafety, ALowProcessLimitRunsWithTheThreadsThatStart) {
    const auto user = UnprivilegedUser();
    if (::geteuid() == 0 && !user) GTEST_SKIP() << "root without an unprivileged user to run as";
    fixtures::TempFolder dir;
    fs::permissions(dir.Path(), fs::perms::all);
    for (const char* name : {"a.png", "b.png", "c.png"}) WritePngFixture(dir / name, PngKind::Rgb8);
    WriteSizedPng(dir / "d.png", 40, 30, true);
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        fs::permissions(entry.path(), fs::perms::all);
    }
    struct Row {
        std::vector<std::string> args;  // "OUT" stands for the output folder
        rlim_t limit;
    };
    const Row rows[] = {
        {{"colors", "-j", "8", "a.png", "b.png", "c.png", "d.png"}, 1},
        {{"colors", "-j", "8", "a.png", "b.png", "c.png", "d.png"}, 3},
        {{"report", "-j", "8", "a.png", "d.png", "-o", "OUT"}, 1},
        {{"report", "-j", "8", "a.png", "d.png", "-o", "OUT"}, 3},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args[0] + " under a limit of " + std::to_string(row.limit));
        const std::string freeOut = "free" + std::to_string(n);
        const std::string limitedOut = "limited" + std::to_string(n++);
        auto argsFor = [&](const std::string& out) {
            auto args = row.args;
            for (auto& word : args) word = word == "OUT" ? out : word;
            return args;
        };
        const ToolOutcome free = RunToolWith(Options(dir.Path(), argsFor(freeOut)));
        ASSERT_EQ(free.shellStatus, 0) << free.err;
        ToolOptions limited = Options(dir.Path(), argsFor(limitedOut));
        limited.maxProcesses = row.limit;
        limited.user = user;
        // The leak checker needs a thread of its own at exit, which the limit refuses.
        limited.environment = {"ASAN_OPTIONS=detect_leaks=0"};
        const ToolOutcome run = RunToolWith(limited, std::chrono::seconds(60));
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.shellStatus, 0) << run.err;
        EXPECT_EQ(run.err, "");
        if (row.args[0] == "report") {
            EXPECT_EQ(run.out, limitedOut + "/index.html\n");
            EXPECT_EQ(TakeSnapshot(dir / limitedOut), TakeSnapshot(dir / freeOut));
        } else {
            EXPECT_EQ(run.out, free.out);
        }
    }
}

}  // namespace
}  // namespace hgm_test
