// Sets of files replaced together, and temporaries removed when the process is interrupted.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "temp_folder.h"
#include "vcl/atomic_file.h"
#include "vcl/exception.h"
#include "vcl/stream.h"

namespace fs = std::filesystem;

namespace {

// The tests drive a set of file replacements through Add and Commit in a scratch folder, then
// compare the folder's whole listing with a snapshot or an expected map, so a stray temporary
// shows as clearly as a changed file. PutOldSet lays down the four old files that kOldSet
// describes. The signal test does its writing in a forked child, because that process has to die
// by the signal; the parent then judges the wait status and what is left in the folder.
class AtomicFileSetTest : public ::testing::Test {
  public:
    // Public because the table's lambdas reach it through a reference to this base class, which
    // protected access from a derived test would not allow.
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  protected:
    // Every entry of the folder with its contents ("<folder>" for folders).
    std::map<std::string, std::string> Listing() const {
        // A directory iterator has no fixed order; the map sorts by name, so two listings compare
        // equal whenever their entries do.
        std::map<std::string, std::string> entries;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            std::string contents = "<folder>";
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                contents.assign(std::istreambuf_iterator<char>(in), {});
            }
            entries[entry.path().filename().string()] = contents;
        }
        return entries;
    }

    void PutOldSet() {
        for (const char* name : {"red", "green", "blue", "bright"}) {
            std::ofstream(PathOf(name), std::ios::binary) << "old " << name;
        }
    }

    // Must stay declared before dir_, which binds to its path: members are initialised in the
    // order of declaration.
    fixtures::TempFolder folder_{"atomic-set"};
    const fs::path& dir_ = folder_.Path();
};

// Has to match what PutOldSet writes, "old " followed by the name.
const std::map<std::string, std::string> kOldSet = {
    {"blue", "old blue"}, {"bright", "old bright"}, {"green", "old green"}, {"red", "old red"}};

TEST_F(AtomicFileSetTest, CommittedSetReplacesEveryMember) {
    PutOldSet();
    vcl::TAtomicFileSet set;
    for (const char* name : {"red", "green", "blue", "bright"}) {
        set.Add(PathOf(name), std::string("new ") + name);
        // Pending temporaries may be listed here as well, so the old names are looked up one by
        // one instead of comparing the whole map.
        const auto listing = Listing();
        for (const auto& [oldName, oldContents] : kOldSet) {
            EXPECT_EQ(listing.at(oldName), oldContents) << "nothing is replaced before Commit";
        }
    }
    EXPECT_EQ(set.Count(), 4u);
    set.Commit();
    EXPECT_EQ(set.Count(), 0u);
    const std::map<std::string, std::string> expected = {
        {"blue", "new blue"}, {"bright", "new bright"}, {"green", "new green"}, {"red", "new red"}};
    // Comparing the whole folder also shows that Commit left no temporary behind.
    EXPECT_EQ(Listing(), expected);
}

TEST_F(AtomicFileSetTest, AnyFailureLeavesTheOldSetWholeAndNoTemporary) {
    using Step = std::function<void(vcl::TAtomicFileSet&, const AtomicFileSetTest&)>;
    struct Row {
        const char* what;
        // Runs before the snapshot is taken, so whatever it changes counts as part of the old
        // state.
        std::function<void(const AtomicFileSetTest&)> prepare;  // may be null
        Step run;
        bool throws;
    };
    const Row rows[] = {
        {"the third member's writer fails after some output", nullptr,
         [](vcl::TAtomicFileSet& set, const AtomicFileSetTest& t) {
             set.Add(t.PathOf("red"), "new red");
             set.Add(t.PathOf("green"), "new green");
             // This row never calls Commit, so Add itself must run the writer and let its
             // exception out. By then red and green are already pending and have to be dropped
             // too.
             set.Add(t.PathOf("blue"), [](vcl::TStream& s) {
                 s.WriteBuffer("half", 4);
                 throw vcl::EWriteError("No space left on device");
             });
         },
         true},
        {"a member's target folder does not exist", nullptr,
         [](vcl::TAtomicFileSet& set, const AtomicFileSetTest& t) {
             set.Add(t.PathOf("red"), "new red");
             set.Add(t.PathOf("missing/green"), "new green");
         },
         true},
        {"the last target is a folder",
         [](const AtomicFileSetTest& t) {
             // A regular file cannot be renamed over a folder, so Commit must fail, and red, green
             // and blue must still be old although their own targets could be replaced.
             fs::remove(t.PathOf("bright"));
             fs::create_directory(t.PathOf("bright"));
         },
         [](vcl::TAtomicFileSet& set, const AtomicFileSetTest& t) {
             for (const char* name : {"red", "green", "blue", "bright"}) {
                 set.Add(t.PathOf(name), std::string("new ") + name);
             }
             set.Commit();
         },
         true},
        {"a path given twice", nullptr,
         [](vcl::TAtomicFileSet& set, const AtomicFileSetTest& t) {
             set.Add(t.PathOf("red"), "new red");
             set.Add(t.PathOf("red"), "newer red");
         },
         true},
        {"the set is dropped before Commit", nullptr,
         [](vcl::TAtomicFileSet& set, const AtomicFileSetTest& t) {
             // Nothing throws here; the destructor, at the end of the loop's inner block, has to
             // discard both pending files.
             set.Add(t.PathOf("red"), "new red");
             set.Add(t.PathOf("green"), "new green");
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        PutOldSet();
        if (row.prepare) row.prepare(*this);
        const auto before = Listing();
        {
            // The block ends the set's life before the final listing. In throwing rows the folder
            // is also checked while the set is still alive, so the cleanup cannot be left to the
            // destructor.
            vcl::TAtomicFileSet set;
            if (row.throws) {
                EXPECT_ANY_THROW(row.run(set, *this));
                EXPECT_EQ(set.Count(), 0u) << "a failed set keeps no temporaries";
                EXPECT_EQ(Listing(), before);
            } else {
                row.run(set, *this);
            }
        }
        EXPECT_EQ(Listing(), before);
    }
}

TEST_F(AtomicFileSetTest, FailuresNameTheTarget) {
    fs::create_directory(PathOf("taken"));
    vcl::TAtomicFileSet set;
    // Stands outside the try block: a folder as target is accepted by Add and refused only by
    // Commit.
    set.Add(PathOf("taken"), "data");
    try {
        set.Commit();
        FAIL() << "no exception";
    } catch (const vcl::EFCreateError& e) {
        // rfind with start 0 can match only at index 0, which makes it a "starts with" test.
        EXPECT_EQ(std::string(e.what()).rfind(PathOf("taken") + ": ", 0), 0u) << e.what();
    }
}

// The child writes a set and a single file, and signals itself in the middle of the set's second
// member: nothing but the old files may remain, and the child must end by that signal.
void WriteAndInterrupt(const std::string& folder, int signal) {
    // Must come after the caller has set the signal's disposition, since a signal ignored by then
    // is expected to stay ignored.
    vcl::RemoveTemporariesOnSignals();
    vcl::TAtomicFileSet set;
    set.Add(folder + "/red", std::string(100'000, 'r'));
    // The two writers are nested so that three replacements are unfinished when the signal
    // arrives: red is written but not committed, single holds 7 bytes, and green is in the middle
    // of its writer.
    vcl::ReplaceFileAtomically(folder + "/single", [&](vcl::TStream& single) {
        single.WriteBuffer("partial", 7);
        set.Add(folder + "/green", [&](vcl::TStream& s) {
            const std::string chunk(300'000, 'g');  // past the writer's buffer: on disk already
            s.WriteBuffer(chunk.data(), chunk.size());
            ::raise(signal);
        });
    });
    // Reached only when the signal is ignored; otherwise the process has ended inside green's
    // writer.
    set.Commit();
}

TEST_F(AtomicFileSetTest, InterruptingSignalsRemoveLiveTemporaries) {
    struct Row {
        int signal;
        bool ignored;  // the parent ignores it, as nohup does
    };
    const Row rows[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGHUP, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(strsignal(row.signal)) + (row.ignored ? " (ignored)" : ""));
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        PutOldSet();
        const auto before = Listing();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(row.signal, row.ignored ? SIG_IGN : SIG_DFL);
            // No exception may leave the child, or it would unwind into the test runner and carry
            // on there as a second copy. _exit also skips destructors, so the child does not
            // remove the folder the parent is about to inspect. Status 3 tells a failure from the
            // normal 0.
            try {
                WriteAndInterrupt(dir_.string(), row.signal);
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (row.ignored) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            const auto after = Listing();
            // The four old names plus single make five entries: red and green were replaced in
            // place, so they add no names, and a leftover temporary would make six.
            EXPECT_EQ(after.size(), before.size() + 1) << "single is written";
            EXPECT_EQ(after.at("red"), std::string(100'000, 'r'));
            EXPECT_EQ(after.at("green").size(), 300'000u);
        } else {
            EXPECT_TRUE(WIFSIGNALED(status)) << status;
            // WTERMSIG has a meaning only for a child ended by a signal; 0 is no signal number, so
            // the comparison fails cleanly otherwise.
            EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, row.signal);
            EXPECT_EQ(Listing(), before) << "old files whole, no temporary left";
        }
    }
}

}  // namespace
