// Whole-file replacement: the old file survives any failure and no temporary is left behind.
#include "vcl/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>

#include "temp_folder.h"
#include "vcl/exception.h"
#include "vcl/stream.h"

namespace fs = std::filesystem;

namespace {

// The tests replace a target in a scratch folder, passing either finished text or a writer
// callback that fills a stream, and then look at the result from two sides. Contents shows what
// the target holds, and Names lists the folder, where a leftover temporary would appear as an
// extra entry. Failures are provoked in the writer, in creating the file and in the final rename.
class AtomicFileTest : public ::testing::Test {
  protected:
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    static std::string Contents(const std::string& path) {
        // A file that cannot be opened also yields an empty string, so a missing file looks like
        // an empty one here; the checks on Names tell the two apart.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Put(const std::string& path, const std::string& text) {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the caller goes on.
        std::ofstream(path, std::ios::binary) << text;
    }
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.Path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    fixtures::TempFolder dir_{"atomic-file"};
};

TEST_F(AtomicFileTest, WritesNewAndReplacesExistingFilesWhole) {
    struct Row {
        const char* what;
        std::string old;  // empty: no file before
        std::string written;
    };
    const Row rows[] = {
        {"new file", "", "hello"},
        {"longer old file is cut to the new length", std::string(1000, 'x'), "short"},
        {"empty contents", "old", ""},
        // Larger than the writer's buffer, so the direct path is taken as well.
        {"large contents", "old", std::string(200'000, 'q') + "end"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = PathOf("out.bin");
        // Rows share one name, so each starts by clearing the previous result. Removing a file
        // that is not there is no error, which the first row relies on.
        fs::remove(path);
        if (!row.old.empty()) Put(path, row.old);
        vcl::ReplaceFileAtomically(path, row.written);
        EXPECT_EQ(Contents(path), row.written);
        EXPECT_EQ(Names(), std::set<std::string>{"out.bin"});
    }
}

TEST_F(AtomicFileTest, SeekingBackPatchesEarlierBytes) {
    // Writers that fill in a header after the body rely on seeking within the buffered stream.
    const std::string path = PathOf("patched.bin");
    vcl::ReplaceFileAtomically(path, [](vcl::TStream& s) {
        s.WriteBuffer("....body", 8);
        EXPECT_EQ(s.Position(), 8);
        // From 0, "HEAD" covers the four dots and leaves the position at 4, in the middle of the
        // eight bytes.
        s.SetPosition(0);
        s.WriteBuffer("HEAD", 4);
        // The size must count the furthest byte written, not the current position, which is 4
        // here.
        EXPECT_EQ(s.Size(), 8);
        // Without this seek the "!" would overwrite the "b" of "body"; from the end it becomes the
        // ninth byte.
        s.Seek(0, vcl::TSeekOrigin::End);
        s.WriteBuffer("!", 1);
    });
    EXPECT_EQ(Contents(path), "HEADbody!");
}

TEST_F(AtomicFileTest, FailingWriterKeepsTheOldFileAndLeavesNoTemporary) {
    struct Row {
        const char* what;
        std::function<void(vcl::TStream&)> write;
    };
    // The failures come after 7 bytes, before any output, and after 300,000 bytes. The second is a
    // plain std::logic_error, so the cleanup cannot depend on catching the toolkit's own exception
    // class.
    const Row rows[] = {
        {"toolkit error after some output",
         [](vcl::TStream& s) {
             s.WriteBuffer("partial", 7);
             throw vcl::EInvalidGraphic("cannot encode");
         }},
        {"foreign exception before any output",
         [](vcl::TStream&) { throw std::logic_error("broken"); }},
        {"error after more than a buffer's worth",
         [](vcl::TStream& s) {
             const std::string big(300'000, 'z');
             s.WriteBuffer(big.data(), big.size());
             throw vcl::EWriteError("disk full");
         }},
    };
    const std::string path = PathOf("keep.txt");
    // Written once for all rows, so damage done by one row would also show in those after it.
    Put(path, "precious");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_ANY_THROW(vcl::ReplaceFileAtomically(path, row.write));
        EXPECT_EQ(Contents(path), "precious");
        EXPECT_EQ(Names(), std::set<std::string>{"keep.txt"});
    }
}

TEST_F(AtomicFileTest, WriterExceptionPassesOnUnchanged) {
    try {
        vcl::ReplaceFileAtomically(
            PathOf("x"), [](vcl::TStream&) { throw vcl::EInvalidGraphic("picture too large"); });
        FAIL() << "no exception";
    } catch (const vcl::EInvalidGraphic& e) {
        // The text is compared exactly: an error raised by the writer gets no path put in front of
        // it, unlike a failure to create the target.
        EXPECT_STREQ(e.what(), "picture too large");
    }
}

TEST_F(AtomicFileTest, UncreatableTargetsNameThePath) {
    // The first target's parent folder does not exist; the second ends in a slash and so leaves no
    // file name to create.
    const std::string rows[] = {
        PathOf("missing-folder/out.bmp"),
        PathOf("") + "/",  // a folder, not a file name
    };
    for (const std::string& path : rows) {
        SCOPED_TRACE(path);
        try {
            vcl::ReplaceFileAtomically(path, "data");
            FAIL() << "no exception";
        } catch (const vcl::EFCreateError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
    // Neither attempt may leave anything in the folder, nor create the missing parent.
    EXPECT_TRUE(Names().empty());
}

TEST_F(AtomicFileTest, RenameOverAFolderFailsAndCleansUp) {
    const std::string path = PathOf("taken");
    fs::create_directory(path);
    // With an entry inside, the target is not an empty folder that could simply be removed to make
    // room for the file.
    fs::create_directory(PathOf("taken/inner"));
    EXPECT_THROW(vcl::ReplaceFileAtomically(path, "data"), vcl::EFCreateError);
    EXPECT_EQ(Names(), std::set<std::string>{"taken"});
}

TEST_F(AtomicFileTest, ReplacedFileKeepsItsPermissions) {
    const std::string path = PathOf("mode.txt");
    Put(path, "old");
    // chmod sets the mode exactly, whereas the mode given on creation is cut by the umask. 0640
    // differs from the 0600 that mkstemp gives and from the 0644 usual under a umask of 022, so a
    // new file's own mode would show.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    vcl::ReplaceFileAtomically(path, "new");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries and keeps the permission and
    // set-id bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace
