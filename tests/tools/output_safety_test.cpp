// Nothing lost: no output of a run replaces one of its inputs, the outputs of one image are
// replaced all together or not at all, and an interrupted run leaves no temporary behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "fault_fixtures.h"
#include "image_fixtures.h"
#include "mini_json.h"
#include "tool_process.h"
#include "tool_runner.h"

namespace hgm_test {
namespace {

namespace fs = std::filesystem;

struct InputRow {
    const char* what;
    std::function<void(const fixtures::TempFolder&)> prepare;
    std::vector<std::string> args;
    std::optional<std::string> stdinFile;  // relative to the folder
    std::vector<std::string> kept;         // inputs (or links to them) that must not change
    std::vector<std::string> refused;      // outputs named as "is an input of this run"
    std::vector<std::string> written;      // the other outputs, still written
};

TEST(OutputSafety, NoOutputReplacesAnInputOfTheSameRun) {
    const InputRow rows[] = {
        {"info of a picture named like its sheet",
         [](const fixtures::TempFolder& dir) {
             WriteBmpFixture(dir / "palette.bmp", vcl::pf8bit, 16);
         },
         {"info", "palette.bmp", "-o", "."},
         std::nullopt,
         {"palette.bmp"},
         {"./palette.bmp"},
         {}},
        {"histogram of a picture named like a chart",
         [](const fixtures::TempFolder& dir) { WritePngFixture(dir / "red.png", PngKind::Rgb8); },
         {"histogram", "red.png", "--format", "png", "-o", "."},
         std::nullopt,
         {"red.png"},
         {"./red.png"},
         {"green.png", "blue.png", "bright.png"}},
        {"a chart name that is a symbolic link to the picture",
         [](const fixtures::TempFolder& dir) {
             WriteBmpFixture(dir / "shot.bmp", vcl::pf24bit);
             fs::create_symlink("shot.bmp", dir / "green.bmp");
         },
         {"histogram", "shot.bmp", "-o", "."},
         std::nullopt,
         {"shot.bmp", "green.bmp"},
         {"./green.bmp"},
         {"red.bmp", "blue.bmp", "bright.bmp"}},
        {"a chart name that is another hard link of the picture",
         [](const fixtures::TempFolder& dir) {
             WriteBmpFixture(dir / "shot.bmp", vcl::pf24bit);
             fs::create_hard_link(dir / "shot.bmp", dir / "blue.bmp");
         },
         {"histogram", "shot.bmp", "-o", "."},
         std::nullopt,
         {"shot.bmp", "blue.bmp"},
         {"./blue.bmp"},
         {"red.bmp", "green.bmp", "bright.bmp"}},
        {"the picture read through a link named like the sheet's target's link",
         [](const fixtures::TempFolder& dir) {
             WriteBmpFixture(dir / "palette.bmp", vcl::pf8bit, 16);
             fs::create_symlink("palette.bmp", dir / "alias.bmp");
         },
         {"info", "alias.bmp", "-o", "."},
         std::nullopt,
         {"palette.bmp", "alias.bmp"},
         {"./palette.bmp"},
         {}},
        {"standard input redirected from the sheet's file",
         [](const fixtures::TempFolder& dir) {
             WriteBmpFixture(dir / "palette.bmp", vcl::pf8bit, 16);
         },
         {"info", "-", "-o", "."},
         "palette.bmp",
         {"palette.bmp"},
         {"./palette.bmp"},
         {}},
        {"a report over a picture inside its own output folder",
         [](const fixtures::TempFolder& dir) {
             fs::create_directories(dir / "out/red");
             WritePngFixture(dir / "out/red/red.png", PngKind::Rgb8);
         },
         {"report", "out/red/red.png", "-o", "out"},
         std::nullopt,
         {"out/red/red.png"},
         {"out/red/red.png"},
         {"out/red/green.png", "out/red/analysis.json", "out/index.html"}},
    };
    for (const InputRow& row : rows) {
        SCOPED_TRACE(row.what);
        fixtures::TempFolder dir;
        row.prepare(dir);
        const Snapshot before = TakeSnapshot(dir.Path());
        ToolOptions options = Options(dir.Path(), row.args);
        if (row.stdinFile) options.stdinPath = (dir / *row.stdinFile).string();
        const ToolOutcome run = RunToolWith(options);
        const Snapshot after = TakeSnapshot(dir.Path());

        EXPECT_EQ(run.shellStatus, 1) << run.err;
        for (const auto& name : row.kept) {
            ASSERT_TRUE(after.count(name)) << name;
            EXPECT_EQ(after.at(name), before.at(name)) << name << " was replaced";
        }
        for (const auto& name : row.refused) {
            EXPECT_NE(run.err.find("hgm: " + name + ": is an input of this run, not replaced\n"),
                      std::string::npos)
                << run.err;
        }
        for (const auto& name : row.written) EXPECT_TRUE(after.count(name)) << name;
        EXPECT_TRUE(Temporaries(after).empty());
        EXPECT_FALSE(run.out.empty()) << "the results are still printed";
    }
}

TEST(OutputSafety, TheRecordListsOnlyTheOutputsWritten) {
    fixtures::TempFolder dir;
    WritePngFixture(dir / "red.png", PngKind::Palette8);
    const ToolOutcome histogram = RunToolWith(
        Options(dir.Path(), {"histogram", "red.png", "--format", "png", "-o", ".", "--json"}));
    EXPECT_EQ(histogram.shellStatus, 1);
    const Json charts = ParseOnlyRecord(histogram.out)["charts"];
    EXPECT_EQ(charts["red"].Kind, Json::Type::Null);
    EXPECT_EQ(charts["green"].String, "./green.png");
    fs::rename(dir / "red.png", dir / "palette.png");
    const ToolOutcome info = RunToolWith(
        Options(dir.Path(), {"info", "palette.png", "-o", ".", "--format", "png", "--json"}));
    EXPECT_EQ(info.shellStatus, 1);
    EXPECT_EQ(ParseOnlyRecord(info.out)["sheet"].Kind, Json::Type::Null);
}

TEST(OutputSafety, ARunWithoutSuchAClashWritesEverythingAndSucceeds) {
    fixtures::TempFolder dir;
    WriteBmpFixture(dir / "picture.bmp", vcl::pf24bit);
    const ToolOutcome run =
        RunToolWith(Options(dir.Path(), {"histogram", "picture.bmp", "-o", "."}));
    EXPECT_EQ(run.shellStatus, 0) << run.err;
    for (const char* name : {"red.bmp", "green.bmp", "blue.bmp", "bright.bmp"}) {
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    }
}

struct SetRow {
    const char* what;
    std::vector<std::string> args;                           // the second run, over the new picture
    std::function<void(const fixtures::TempFolder&)> spoil;  // after the first run
    std::optional<rlim_t> maxFileBytes;
};

// A first run writes the set from old.png, a second from new.png fails part-way: every file of
// the set must still be the first run's.
TEST(OutputSafety, AFailedWriteLeavesTheOldSetOfOutputsWhole) {
    const SetRow rows[] = {
        // The noise chart of blue is over 1000 bytes, red and green are under it: with the old
        // behaviour red and green were replaced before blue failed.
        {"a file-size limit that only the third chart exceeds (a full disk)",
         {"histogram", "new.png", "--format", "png", "-o", "charts"},
         nullptr,
         1000},
        {"a folder in the place of the third chart",
         {"histogram", "new.png", "--format", "png", "-o", "charts"},
         [](const fixtures::TempFolder& dir) {
             fs::remove(dir / "charts/blue.png");
             fs::create_directory(dir / "charts/blue.png");
         },
         std::nullopt},
    };
    for (const SetRow& row : rows) {
        SCOPED_TRACE(row.what);
        fixtures::TempFolder dir;
        WriteSizedPng(dir / "old.png", 64, 64, false, 3);
        WriteSizedPng(dir / "new.png", 64, 64, true);
        const auto first = RunToolWith(
            Options(dir.Path(), {"histogram", "old.png", "--format", "png", "-o", "charts"}));
        ASSERT_EQ(first.shellStatus, 0) << first.err;
        if (row.spoil) row.spoil(dir);
        const Snapshot before = TakeSnapshot(dir.Path());
        ToolOptions options = Options(dir.Path(), row.args);
        options.maxFileBytes = row.maxFileBytes;
        const ToolOutcome run = RunToolWith(options);
        EXPECT_EQ(run.shellStatus, 1) << run.err;
        EXPECT_TRUE(run.err.starts_with("hgm: charts/")) << run.err;
        EXPECT_EQ(TakeSnapshot(dir.Path()), before) << "the old set stays whole, no temporary";
    }
}

TEST(OutputSafety, TheSameFailuresInAReportLeaveTheImagesFolderWhole) {
    fixtures::TempFolder dir;
    WriteSizedPng(dir / "old.png", 64, 64, false, 3);
    WriteSizedPng(dir / "new.png", 64, 64, true);
    ASSERT_EQ(RunToolWith(Options(dir.Path(), {"report", "old.png", "-o", "r"})).shellStatus, 0);
    fs::rename(dir / "r/old", dir / "r/new");  // the new image's folder, from another run
    const Snapshot before = TakeSnapshot(dir / "r/new");
    ToolOptions options = Options(dir.Path(), {"report", "new.png", "-o", "r"});
    options.maxFileBytes = 1000;
    const ToolOutcome run = RunToolWith(options);
    EXPECT_EQ(run.shellStatus, 1) << run.err;
    EXPECT_EQ(TakeSnapshot(dir / "r/new"), before);
    EXPECT_TRUE(Temporaries(TakeSnapshot(dir.Path())).empty());
}

// The child is stopped by the signal while it writes a large picture, either the moment its
// temporary appears or once part of the picture is in it: no temporary may remain, the target
// must not appear, and the shell must see 128 + signal. On a loaded machine the writer may finish
// before the watcher sees its temporary, or before the signal lands; such a try interrupted
// nothing (the picture is whole, written as a normal run writes it) and is made again.
TEST(OutputSafety, AnInterruptedWriteLeavesNoTemporary) {
    struct Row {
        int signal;
        std::uintmax_t writtenFirst;  // bytes in the temporary before the signal is sent
    };
    const Row rows[] = {{SIGINT, 0},       {SIGTERM, 0},       {SIGHUP, 0},
                        {SIGINT, 1 << 20}, {SIGTERM, 1 << 20}, {SIGHUP, 1 << 20}};
    constexpr std::uintmax_t kWholeBmp = 54 + 5000ull * 5000 * 3;  // 24-bit rows of 15000 bytes
    constexpr int kTries = 8;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << strsignal(row.signal) << " after " << row.writtenFirst << " bytes");
        bool interrupted = false;
        for (int attempt = 0; attempt < kTries && !interrupted; ++attempt) {
            fixtures::TempFolder dir;
            ToolProcess child(Options(
                dir.Path(), {"gradient", "5000x5000", "#000000", "#FFFFFF", "-o", "big.bmp"}));
            // Names and sizes only: reading the files would slow the watch down more than the
            // writer.
            auto temporaryReady = [&] {
                std::error_code ec;
                for (const auto& entry : fs::directory_iterator(dir.Path())) {
                    if (entry.path().filename().string().starts_with(".big.bmp.tmp-")) {
                        return row.writtenFirst == 0 ||
                               fs::file_size(entry.path(), ec) >= row.writtenFirst;
                    }
                }
                return false;
            };
            bool ready = false;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!ready && std::chrono::steady_clock::now() < deadline &&
                   !fs::exists(dir / "big.bmp")) {
                ready = temporaryReady();
            }
            if (ready) child.Signal(row.signal);
            const ToolOutcome run = child.Wait();
            EXPECT_FALSE(run.timedOut);
            const Snapshot after = TakeSnapshot(dir.Path());
            std::error_code ec;
            const bool wholeTarget =
                after.size() == 1 && fs::file_size(dir / "big.bmp", ec) == kWholeBmp;
            if (wholeTarget && (run.shellStatus == 0 || run.shellStatus == 128 + row.signal)) {
                continue;  // the write was over before the signal: nothing was interrupted
            }
            interrupted = true;
            EXPECT_EQ(run.shellStatus, 128 + row.signal) << run.err;
            EXPECT_EQ(after, Snapshot{}) << "no temporary, no half file";
        }
        EXPECT_TRUE(interrupted) << "every write ended before it could be interrupted";
    }
}

}  // namespace
}  // namespace hgm_test
