// A mapped file reads as the file stream does, shows the file's bytes in place, and keeps them
// after giving pages back.
#include "vcl/mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "temp_folder.h"
#include "vcl/exception.h"

namespace {

using vcl::TMappedFileStream;

// Files with known bytes are mapped and read in two ways, by position through Read and in place
// through Contents, and both must agree with what was written. The tests pass the descriptor
// opened here to the stream along with a short name, which error messages repeat instead of the
// real path. Besides plain reading they cover pages given back, a file shortened while mapped, an
// empty file and a folder.
int OpenRead(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

std::string Pattern(std::size_t n) {
    std::string bytes(n, '\0');
    // i * 131 repeats every 256 bytes, and i / 4096 adds one per 4 KiB page: byte 0 is 0 but byte
    // 4096 is 1. A page taken from a neighbouring place therefore shows. The whole pattern repeats
    // after 256 pages, or 1 MiB.
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
    return bytes;
}

TEST(MappedFile, ReadsSeeksAndShowsTheFileInPlace) {
    const fixtures::TempFolder dir;
    const std::string bytes = Pattern(9 << 20);  // more than one step of giving pages back
    TMappedFileStream stream(OpenRead(dir.Write("a.bin", bytes)), "a.bin");
    ASSERT_EQ(stream.Size(), static_cast<std::int64_t>(bytes.size()));
    const auto contents = stream.Contents();
    ASSERT_EQ(contents.size(), bytes.size());
    EXPECT_EQ(std::string(contents.begin(), contents.end()), bytes);

    std::string read(bytes.size() + 10, '\0');
    // The file's 9,437,184 bytes come as 94 full reads of 100,000, one of 37,184, and then a 0
    // that ends the loop.
    std::size_t got = 0;
    while (const std::size_t n = stream.Read(read.data() + got, 100000)) got += n;
    read.resize(got);
    EXPECT_EQ(read, bytes) << "reading past pages given back reads them again";

    stream.Release(0, bytes.size());
    // The view was taken before the release and must still be valid: the pages come back from the
    // file at the same addresses.
    EXPECT_EQ(std::string(contents.begin(), contents.end()), bytes);
    stream.SetPosition(5000);
    char one = 0;
    EXPECT_EQ(stream.Read(&one, 1), 1u);
    EXPECT_EQ(one, bytes[5000]);
    EXPECT_EQ(stream.Seek(-1, vcl::TSeekOrigin::End), stream.Size() - 1);
    EXPECT_THROW(stream.Seek(-1, vcl::TSeekOrigin::Beginning), vcl::EStreamError);
    EXPECT_THROW(stream.Write("x", 1), vcl::EWriteError);
}

// Cut short by another program, the file reads as zeros past its new end instead of raising
// SIGBUS, and the stream says it changed.
TEST(MappedFile, AFileCutShortWhileMappedIsReportedNotASignal) {
    const fixtures::TempFolder dir;
    const std::string bytes = Pattern(1 << 20);
    const auto path = dir.Write("cut.bin", bytes);
    TMappedFileStream stream(OpenRead(path), "cut.bin");
    std::string head(1000, '\0');
    ASSERT_EQ(stream.Read(head.data(), head.size()), head.size());
    EXPECT_FALSE(stream.Changed());
    // Only the first page still has file data behind it; the other pages of the 1 MiB mapping now
    // lie past the end.
    std::filesystem::resize_file(path, 1000);

    const auto contents = stream.Contents();
    // The last byte is in a page wholly past the new end, where touching an ordinary file mapping
    // raises SIGBUS.
    EXPECT_EQ(contents[contents.size() - 1], 0) << "a page past the end reads as zero";
    EXPECT_TRUE(stream.Changed());
    std::string rest(5000, '\0');
    try {
        // The earlier read left the position at 1000, exactly the new end, so this asks for bytes
        // the file no longer has. It must throw and not hand over zeros as if they were data.
        stream.Read(rest.data(), rest.size());
        FAIL() << "the change went unnoticed";
    } catch (const vcl::EReadError& e) {
        EXPECT_STREQ(e.what(), "cut.bin: changed while it was read");
    }
    EXPECT_THROW(stream.RefuseIfChanged(), vcl::EReadError);

    // Another mapping of an intact file is not affected.
    TMappedFileStream other(OpenRead(dir.Write("whole.bin", bytes)), "whole.bin");
    // Contents holds unsigned bytes, so the char is converted first; where char is signed, a value
    // from 0x80 up would otherwise compare as negative. The damaged stream is still alive here,
    // which shows that its state is not shared.
    EXPECT_EQ(other.Contents()[bytes.size() - 1], static_cast<std::uint8_t>(bytes.back()));
    EXPECT_FALSE(other.Changed());
}

TEST(MappedFile, AnEmptyFileHasNoBytes) {
    const fixtures::TempFolder dir;
    // mmap refuses a length of 0, so an empty file has to be handled without a mapping.
    TMappedFileStream stream(OpenRead(dir.Write("empty.bin", "")), "empty.bin");
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_TRUE(stream.Contents().empty());
    char c = 0;
    EXPECT_EQ(stream.Read(&c, 1), 0u);
}

TEST(MappedFile, AFolderIsRefusedNamingIt) {
    const fixtures::TempFolder dir;
    const int fd = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The descriptor must be valid, or the refusal below could come from a bad descriptor instead
    // of the folder.
    ASSERT_GE(fd, 0);
    try {
        TMappedFileStream stream(fd, "folder");
        FAIL() << "a folder was mapped";
    } catch (const vcl::EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("folder: ", 0), 0u) << e.what();
    }
}

}  // namespace
