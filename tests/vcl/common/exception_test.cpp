// Failures carry their file as data: named once by the layer that knows it, composed by what().
#include "vcl/exception.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "vcl/atomic_file.h"
#include "vcl/bitmap.h"
#include "vcl/file_stream.h"
#include "vcl/mapped_file.h"
#include "vcl/package_info.h"
#include "vcl/picture_file.h"

namespace {

// An exception holds its reason, file name, kind and system error as separate data, and what()
// joins file and reason as "file: reason". The first tests build, copy, rethrow and recast
// exception objects directly. The later ones provoke real refusals from mapped files, file sets,
// the package reader and pipes, and check that the file appears exactly once however many layers
// the failure passed through.
TEST(Exception, TheFileIsNamedOnceAndComposedByWhat) {
    vcl::EReadError error("cannot read: Input/output error");
    EXPECT_STREQ(error.what(), "cannot read: Input/output error");
    // The name is optional and stays empty until some layer supplies it, so what() is the bare
    // reason up to then.
    EXPECT_FALSE(error.FileName());

    error.SetFileName("inner.png");
    error.SetFileName("outer.png");  // an outer layer does not rename it
    EXPECT_STREQ(error.what(), "inner.png: cannot read: Input/output error");
    EXPECT_EQ(error.Reason(), "cannot read: Input/output error");
    EXPECT_EQ(error.FileName(), "inner.png");

    const vcl::EInvalidGraphic named("bad header", "a.bmp");
    EXPECT_STREQ(named.what(), "a.bmp: bad header");
    // Copying into the base class slices off the derived type; the name and reason survive because
    // they are kept in the base.
    const vcl::Exception copy = named;
    EXPECT_STREQ(copy.what(), "a.bmp: bad header");
}

TEST(Exception, ARethrownFailureKeepsItsTypeAndGainsTheFile) {
    try {
        try {
            throw vcl::EOutOfMemory("no room for 3 GiB");
        } catch (vcl::Exception& e) {
            // Caught by reference and passed on with a bare throw, the same object travels on with
            // its name added and its type intact. "throw e" would copy it as a plain
            // vcl::Exception, and the outer handler would no longer match.
            e.SetFileName("big.png");
            throw;
        }
    } catch (const vcl::EOutOfMemory& e) {
        EXPECT_STREQ(e.what(), "big.png: no room for 3 GiB");
        return;
    }
    ADD_FAILURE() << "the type was lost";
}

// A failure's kind is data beside its reason: each class has its own, a raiser may say better,
// and raising it again as another class keeps it.
TEST(Exception, TheKindTravelsWithTheFailure) {
    using Kind = vcl::TFailureKind;
    const struct {
        const char* what;
        // Held as the base class, so every row's failure is sliced: its kind has to be stored
        // data, since an override in the derived class would be lost.
        vcl::Exception failure;
        Kind kind;
    } rows[] = {
        {"out of memory", vcl::EOutOfMemory("no room"), Kind::OutOfMemory},
        {"a picture", vcl::EInvalidGraphic("bad header"), Kind::Damaged},
        {"a picture cut short", vcl::EInvalidGraphic("ends early", Kind::Truncated),
         Kind::Truncated},
        {"a named picture over a limit", vcl::EInvalidGraphic("too big", "a.png", Kind::OverLimit),
         Kind::OverLimit},
        {"a stream", vcl::EReadError("cannot read: Input/output error"), Kind::FileSystem},
        {"a file that cannot be opened", vcl::EFOpenError("cannot open"), Kind::FileSystem},
        {"a forbidden call", vcl::EInvalidOperation("not now"), Kind::Usage},
        {"a cast", vcl::EInvalidCast("not a TPanel"), Kind::Usage},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.failure.Kind(), row.kind) << vcl::FailureKindName(row.failure.Kind());
        EXPECT_EQ(row.failure.SystemError(), 0);
        // A copy, so that the row's own failure keeps its system error of 0 and remains the
        // reference for the checks below.
        vcl::Exception cause = row.failure;
        cause.SetSystemError(EIO);
        // Recasting changes the class but takes kind, system error and reason from the cause. The
        // name given is a fallback: the row already named "a.png" keeps it, and the unnamed ones
        // become "b.png".
        const auto recast = vcl::Recast<vcl::EInvalidGraphic>(cause, "b.png");
        EXPECT_EQ(recast.Kind(), row.kind);
        EXPECT_EQ(recast.SystemError(), EIO);
        EXPECT_EQ(recast.Reason(), row.failure.Reason());
        EXPECT_EQ(recast.FileName(), row.failure.FileName().value_or("b.png"));
    }
}

// The refusals of the mapped file, the file set and the package reader: the file is data, the
// reason does not repeat it, and what() names it once.
TEST(Exception, RefusalsAboutAFileCarryItAsData) {
    const fixtures::TempFolder dir;
    const std::string picture = (dir / "picture.bmp").string();
    {
        // The inner block closes the file before any row maps it.
        vcl::TFileStream create(picture, vcl::TFileMode::Create);
        create.WriteBuffer("BM", 2);
    }
    // Opens and maps the picture anew for each use, so one refused operation cannot influence the
    // next row.
    const auto mapped = [&](const std::function<void(vcl::TMappedFileStream&)>& use) {
        vcl::TMappedFileStream stream(::open(picture.c_str(), O_RDONLY | O_CLOEXEC), picture);
        use(stream);
    };
    const struct {
        const char* what;
        std::function<void()> fail;
        std::string file;
        std::string reasonStart;
    } rows[] = {
        {"mapping a folder",
         [&] {
             // Opening a folder for reading succeeds, so the refusal has to come from the stream's
             // constructor and not from open.
             vcl::TMappedFileStream(::open(dir.Path().c_str(), O_RDONLY | O_CLOEXEC),
                                    dir.Path().string());
         },
         dir.Path().string(), "cannot map the file: "},
        {"writing to a mapped file",
         [&] { mapped([](vcl::TMappedFileStream& s) { s.Write("x", 1); }); }, picture,
         "cannot write 1 bytes"},
        {"seeking before a mapped file's start",
         [&] {
             mapped([](vcl::TMappedFileStream& s) { s.Seek(-1, vcl::TSeekOrigin::Beginning); });
         },
         picture, "seek to an invalid position"},
        {"resizing a mapped file", [&] { mapped([](vcl::TMappedFileStream& s) { s.SetSize(0); }); },
         picture, "cannot resize a file opened for reading"},
        {"one file twice in a set",
         [&] {
             vcl::TAtomicFileSet set;
             // The first Add succeeds; the refusal comes from the second, before any Commit.
             set.Add(picture, "a");
             set.Add(picture, "b");
         },
         picture, "named twice among the files written together"},
        {"a package that is no shared object",
         [&] {
             // The four bytes are handed over directly, and picture supplies the name the refusal
             // must carry.
             vcl::ReadPackageBytes({'B', 'M', 0, 0}, picture);
         },
         picture, "not a package: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        try {
            row.fail();
            ADD_FAILURE() << "no refusal";
        } catch (const vcl::Exception& e) {
            EXPECT_EQ(e.FileName(), row.file);
            // Only the start is compared, because some reasons go on with details such as the
            // system's own error text.
            EXPECT_EQ(e.Reason().rfind(row.reasonStart, 0), 0u) << e.Reason();
            EXPECT_EQ(e.Reason().find(row.file), std::string::npos) << e.Reason();
            EXPECT_EQ(std::string(e.what()), row.file + ": " + e.Reason());
        }
    }
}

// A pipe cannot seek, and by name is refused before it is read (it might never end); every
// layer's message names it exactly once.
class PipeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::pipe(fds_), 0);
        // Two bytes fit in the pipe's buffer, so the write does not wait for a reader. The write
        // end is closed afterwards, so a read would meet the end of the data instead of blocking.
        ASSERT_EQ(::write(fds_[1], "BM", 2), 2);
        ::close(fds_[1]);
        // On Linux this name leads to the open pipe itself, which gives the loaders a path to
        // something that is not a regular file.
        path_ = "/proc/self/fd/" + std::to_string(fds_[0]);
    }
    void TearDown() override { ::close(fds_[0]); }

    // TearDown runs even when SetUp fails, and closing -1 then merely returns an error.
    int fds_[2] = {-1, -1};
    std::string path_;
};

TEST_F(PipeTest, SeekingNamesTheFile) {
    // The stream gets a duplicate, so that TearDown still has its own descriptor to close.
    vcl::TFileStream stream(::dup(fds_[0]), path_);
    try {
        stream.Seek(0, vcl::TSeekOrigin::End);
        ADD_FAILURE() << "a pipe seeked";
    } catch (const vcl::EStreamError& e) {
        // "Illegal seek" is the C library's text for ESPIPE, the error lseek gives on a pipe.
        EXPECT_EQ(std::string(e.what()), path_ + ": cannot seek: Illegal seek");
    }
}

TEST_F(PipeTest, LoadingNamesTheFileOnce) {
    // The unary plus turns each captureless lambda into a plain function pointer; without it the
    // two would have different types and could not share one list.
    const auto loads = {+[](const std::string& path) {
                            vcl::TBitmap bitmap;
                            vcl::LoadPictureFromFile(path, bitmap);
                        },
                        +[](const std::string& path) {
                            vcl::TBitmap bitmap;
                            bitmap.LoadFromFile(path);
                        }};
    for (const auto load : loads) {
        try {
            load(path_);
            ADD_FAILURE() << "a pipe loaded";
        } catch (const vcl::Exception& e) {  // EFOpenError from LoadFromFile, as for any open
            const std::string message = e.what();
            EXPECT_EQ(message.rfind(path_ + ": ", 0), 0u) << message;
            // The name has just been found at index 0, so searching from index 1 finds only a
            // repetition.
            EXPECT_EQ(message.find(path_, 1), std::string::npos) << message;
            EXPECT_NE(message.find("not a regular file"), std::string::npos) << message;
            EXPECT_EQ(e.Kind(), vcl::TFailureKind::FileSystem);
        }
    }
}

}  // namespace
