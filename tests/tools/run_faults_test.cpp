// Faults of the run around the pictures: a file-size limit, an input that changes while it is read,
// names already taken in the output folder, and file names no XML may hold. Each ends as that
// file's failure with a message, and the rest of the run is written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "fault_fixtures.h"
#include "image_fixtures.h"
#include "tool_process.h"
#include "tool_runner.h"

namespace hgm_test {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Past RLIMIT_FSIZE a write fails with EFBIG: the file is named, its temporary removed, and the
// run ends with status 1 rather than killed by SIGXFSZ.
TEST(RunFaults, AFileSizeLimitIsAFailureToWriteNotASignal) {
    struct Row {
        const char* what;
        std::vector<std::string> args;
        std::string failed;  // the output named on standard error
    };
    const Row rows[] = {
        {"histogram charts", {"histogram", "-q", "a.png", "-o", "o1"}, "o1/red.bmp"},
        {"a report", {"report", "-q", "a.png", "-o", "r"}, "r/"},
        {"a gradient", {"gradient", "300x300", "#000000", "#FFFFFF", "-o", "g.bmp"}, "g.bmp"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fixtures::TempFolder dir;
        WriteSizedPng(dir / "a.png", 200, 200, true);
        ToolOptions options = Options(dir.Path(), row.args);
        options.maxFileBytes = 10240;
        const ToolOutcome run = RunToolWith(options, std::chrono::seconds(60));
        EXPECT_EQ(run.shellStatus, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, "hgm: " + row.failed)) << run.err;
        EXPECT_TRUE(Contains(run.err, ": cannot write: File too large\n")) << run.err;
        EXPECT_TRUE(Temporaries(TakeSnapshot(dir.Path())).empty());
    }
}

// Whether the child maps a file whose path ends with `name` (its /proc maps list it).
bool Maps(pid_t pid, const std::string& name) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.ends_with("/" + name)) return true;
    }
    return false;
}

// A file cut short while the tool reads it (mapped, in place) is that file's failure; the other
// pictures and the report's page and data are still written.
TEST(RunFaults, AFileCutShortWhileItIsReadFailsAloneAndTheRunGoesOn) {
    struct Row {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> written;
    };
    const Row rows[] = {
        {"colors", {"colors", "-j", "1", "big.bmp", "ok.png"}, {}},
        {"a report",
         {"report", "-q", "-j", "1", "big.bmp", "ok.png", "-o", "out"},
         {"out/index.html", "out/report.json", "out/report.csv", "out/ok/red.png"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fixtures::TempFolder dir;
        WritePngFixture(dir / "ok.png", PngKind::Rgb8);
        WriteRgbBmp(dir / "big.bmp", 2400, 2000,
                    [](int x, int y) { return static_cast<std::uint32_t>(x * 7 + y * 131); });
        ToolProcess child(Options(dir.Path(), row.args));
        // Stopped the moment the file is mapped, cut, and let go on.
        bool mapped = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!mapped && std::chrono::steady_clock::now() < deadline) {
            mapped = Maps(child.Pid(), "big.bmp");
            if (!mapped) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ASSERT_TRUE(mapped) << "the tool never mapped the file";
        child.Signal(SIGSTOP);
        ASSERT_TRUE(Maps(child.Pid(), "big.bmp")) << "read whole before it could be cut";
        fs::resize_file(dir / "big.bmp", 1000);
        child.Signal(SIGCONT);
        const ToolOutcome run = child.Wait(std::chrono::seconds(60));
        EXPECT_EQ(run.shellStatus, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, "hgm: big.bmp: changed while it was read\n")) << run.err;
        if (row.args[0] == "colors") {
            EXPECT_TRUE(Contains(run.out, "ok.png")) << run.out;
        }
        for (const auto& name : row.written) EXPECT_TRUE(fs::exists(dir / name)) << name;
    }
}

// A pipe of 2 GB after a picture's first bytes: decoded as it arrives, the stream is refused at its
// first fault without being read on; where the decoder would read on (libjpeg skips bytes that are
// no marker), it stops at the budget. Either way the child's memory stays far below the stream's.
TEST(RunFaults, AnEndlessPipeIsRefusedEarlyAndWithinTheBudget) {
    struct Row {
        const char* what;
        std::string head;
        std::vector<std::string> args;
        std::string reason;      // on standard error after "hgm: -: "
        std::uint64_t mostRead;  // bytes the tool may take from the pipe
    };
    const std::uint64_t kMiB = std::uint64_t{1} << 20;
    const Row rows[] = {
        {"a PNG signature and zeros",
         std::string("\x89PNG\r\n\x1a\n", 8),
         {"colors", "-"},
         "",
         4 * kMiB},
        {"a JPEG start and zeros",
         std::string("\xFF\xD8\xFF", 3),
         {"colors", "--max-memory", "64M", "-"},
         "standard input holds more than 67108864 bytes, more than this reader takes\n",
         80 * kMiB},
    };
    ::signal(SIGPIPE, SIG_IGN);  // the tool stops reading: a write then fails instead
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fixtures::TempFolder dir;
        const fs::path fifo = dir / "stream";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::atomic<std::uint64_t> written{0};
        std::thread writer([&] {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) return;
            std::string chunk = row.head;
            chunk.resize(1 << 16, '\0');
            const std::uint64_t total = std::uint64_t{2000000000};
            while (written.load() < total) {
                const ::ssize_t n = ::write(fd, chunk.data(), chunk.size());
                if (n <= 0) break;
                written += static_cast<std::uint64_t>(n);
                if (written.load() == static_cast<std::uint64_t>(n)) chunk.assign(1 << 16, '\0');
            }
            ::close(fd);
        });
        ToolOptions options = Options(dir.Path(), row.args);
        options.stdinPath = fifo.string();
        options.environment = {"ASAN_OPTIONS=quarantine_size_mb=0:detect_leaks=0"};
        const ToolOutcome run = RunToolWith(options, std::chrono::seconds(60));
        writer.join();
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.shellStatus, 1) << run.err;
        EXPECT_TRUE(run.err.starts_with("hgm: -: ")) << run.err;
        if (!row.reason.empty()) {
            EXPECT_EQ(run.err, "hgm: -: " + row.reason);
        }
        EXPECT_LT(written.load(), row.mostRead + (1 << 20)) << "read on past the refusal";
        EXPECT_LT(run.maxRssKiB, 400 * 1024) << "the stream was held";
    }
}

// Entries already in the output folder are names taken: a file there gets no folder made over it,
// the image takes the next free name instead. A folder of the name is reused as before.
TEST(RunFaults, EntriesOfTheOutputFolderAreTakenNames) {
    struct Row {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> folders;  // under o/, each holding red.png
    };
    const Row rows[] = {
        {"a histogram beside a file of the image's name",
         {"histogram", "-q", "x.png", "o/x", "--format", "png", "-o", "o"},
         {"x-2", "x-3"}},
        {"a report beside a file of the image's name",
         {"report", "-q", "x.png", "-o", "o"},
         {"x-2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fixtures::TempFolder dir;
        WritePngFixture(dir / "x.png", PngKind::Rgb8);
        fs::create_directory(dir / "o");
        fs::copy_file(dir / "x.png", dir / "o/x");
        const ToolOutcome run = RunToolWith(Options(dir.Path(), row.args));
        EXPECT_EQ(run.shellStatus, 0) << run.err;
        for (const auto& folder : row.folders) {
            EXPECT_TRUE(fs::is_regular_file(dir / "o" / folder / "red.png")) << folder;
        }
        EXPECT_TRUE(fs::is_regular_file(dir / "o/x")) << "the file stays";
    }
    // A folder of the name from an earlier run is where the outputs go again.
    fixtures::TempFolder dir;
    WritePngFixture(dir / "x.png", PngKind::Rgb8);
    WritePngFixture(dir / "y.png", PngKind::Grey8);
    for (int run = 0; run < 2; ++run) {
        const ToolOutcome again =
            RunToolWith(Options(dir.Path(), {"histogram", "-q", "x.png", "y.png", "-o", "o"}));
        ASSERT_EQ(again.shellStatus, 0) << again.err;
    }
    EXPECT_EQ(FolderEntries(dir / "o"), (std::vector<std::string>{"x", "y"}));
}

// A report whose page or data would replace one of its own inputs is refused before anything is
// written: no data without its page.
TEST(RunFaults, AReportOverItsOwnPageOrDataIsRefusedWhole) {
    for (const char* name : {"index.html", "report.json", "report.csv"}) {
        SCOPED_TRACE(name);
        fixtures::TempFolder dir;
        fs::create_directory(dir / "o");
        WritePngFixture(dir / "o" / name, PngKind::Rgb8);
        WritePngFixture(dir / "a.png", PngKind::Rgb8);
        const Snapshot before = TakeSnapshot(dir.Path());
        const ToolOutcome run = RunToolWith(
            Options(dir.Path(), {"report", "a.png", std::string("o/") + name, "-o", "o"}));
        EXPECT_EQ(run.shellStatus, 1) << run.err;
        EXPECT_TRUE(Contains(
            run.err, "hgm: o/" + std::string(name) + ": is an input of this run, not replaced\n"))
            << run.err;
        EXPECT_EQ(TakeSnapshot(dir.Path()), before) << "nothing written, nothing replaced";
    }
}

// Control characters in a name reach the charts' titles and the page: the SVG must still be XML.
TEST(RunFaults, ControlCharactersInNamesLeaveChartsValidXml) {
    fixtures::TempFolder dir;
    const std::string name = std::string("a\x01b\x1f\x7f") + "\x0b.png";
    WritePngFixture(dir / name, PngKind::Rgb8);
    const ToolOutcome run =
        RunToolWith(Options(dir.Path(), {"histogram", "-q", name, "--format", "svg", "-o", "o"}));
    ASSERT_EQ(run.shellStatus, 0) << run.err;
    const ToolOutcome report = RunToolWith(Options(dir.Path(), {"report", "-q", name, "-o", "r"}));
    ASSERT_EQ(report.shellStatus, 0) << report.err;
    for (const char* chart : {"red.svg", "green.svg", "blue.svg", "bright.svg"}) {
        SCOPED_TRACE(chart);
        const fs::path svg = dir / "o" / chart;
        ASSERT_TRUE(fs::exists(svg));
        const std::string command =
            "python3 -c 'import sys, xml.dom.minidom as m; "
            "m.parse(sys.argv[1])' '" +
            svg.string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << "not valid XML";
    }
    const std::string page = ReadFile(dir / "r/index.html");
    for (const char c : page) {
        const auto u = static_cast<unsigned char>(c);
        EXPECT_FALSE(u < 0x20 && c != '\n' && c != '\t' && c != '\r') << "byte " << int(u);
    }
}

// report.csv names a file as report.json does: as text, with its exact bytes beside it when the
// name is not UTF-8.
TEST(RunFaults, ReportCsvGivesTheReadableNameAndItsBytes) {
    struct Row {
        std::string name;
        std::string csvName;
        std::string bytes;  // base64, "" for a name that is text
    };
    const Row rows[] = {
        {"plain.png", "plain.png", ""},
        {"caf\xc3\xa9.png", "caf\xc3\xa9.png", ""},
        {"bad\xff.png", "bad\xef\xbf\xbd.png", "YmFk/y5wbmc="},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.csvName);
        fixtures::TempFolder dir;
        WritePngFixture(dir / row.name, PngKind::Rgb8);
        const ToolOutcome run =
            RunToolWith(Options(dir.Path(), {"report", "-q", row.name, "missing.png", "-o", "r"}));
        EXPECT_EQ(run.shellStatus, 1) << run.err;
        const std::string csv = ReadFile(dir / "r/report.csv");
        EXPECT_TRUE(
            csv.starts_with("file,format,width,height,file_bytes,colors,mean_bright,"
                            "palette_entries,error,file_name_bytes\n"))
            << csv;
        EXPECT_TRUE(Contains(csv, "\n" + row.csvName + ",PNG,")) << csv;
        const auto line = csv.find("\n" + row.csvName + ",");
        ASSERT_NE(line, std::string::npos);
        const std::string rowText = csv.substr(line + 1, csv.find('\n', line + 1) - line - 1);
        EXPECT_TRUE(rowText.ends_with("," + row.bytes)) << rowText;
        EXPECT_TRUE(Contains(csv, "\nmissing.png,,,,,,,,cannot open: No such file or directory,\n"))
            << csv;
    }
}

}  // namespace
}  // namespace hgm_test
