/*
 * Memory streams, read-only byte streams and file streams are put through the same operations:
 * reading, writing, seeking and resizing around one current position. Read may return fewer bytes
 * than asked, while ReadBuffer raises an error unless it gets them all. The file tests write in a
 * scratch folder, close the stream and open the file again to see what was really stored.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "vcl/exception.h"
#include "vcl/file_stream.h"
#include "vcl/memory_stream.h"

namespace {

using vcl::TSeekOrigin;

// Takes ints so that tests can list plain literals; each value is cut to its low 8 bits.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// Copies the stream's bytes into a vector, which can be compared with the result of Bytes in one
// step.
std::vector<std::uint8_t> Contents(const vcl::TMemoryStream& s) {
    return {s.Memory().begin(), s.Memory().end()};
}

TEST(MemoryStream, SizeIsTheBytesWrittenAndOverwritesInPlace) {
    vcl::TMemoryStream s;
    EXPECT_EQ(s.Size(), 0);
    const auto five = Bytes({1, 2, 3, 4, 5});
    s.WriteBuffer(five.data(), five.size());
    EXPECT_EQ(s.Size(), 5);
    EXPECT_EQ(s.Position(), 5);

    s.SetPosition(3);
    const auto three = Bytes({9, 9, 9});
    s.WriteBuffer(three.data(), three.size());  // overwrites 2 bytes and appends 1
    EXPECT_EQ(Contents(s), Bytes({1, 2, 3, 9, 9, 9}));

    s.Seek(8, TSeekOrigin::End);  // writing past the end fills the gap with zeros
    s.WriteBuffer(five.data(), 1);
    // The size was 6, so seeking 8 past the end gives position 14, and one byte written there
    // makes 15. Bytes 6 to 13 are the gap.
    EXPECT_EQ(s.Size(), 15);
    EXPECT_EQ(s.Memory()[10], 0);
    EXPECT_EQ(s.Memory()[14], 1);
}

TEST(MemoryStream, ReadStopsAtTheEndAndReadBufferRaises) {
    vcl::TMemoryStream s;
    const auto four = Bytes({1, 2, 3, 4});
    s.WriteBuffer(four.data(), four.size());
    s.SetPosition(1);
    std::uint8_t out[8] = {};
    // Four bytes from position 1 leave three, 2, 3 and 4, although eight were asked for; the next
    // read returns 0 without an error.
    EXPECT_EQ(s.Read(out, sizeof out), 3u);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(s.Read(out, sizeof out), 0u);
    s.SetPosition(2);
    // Only two bytes remain after position 2, so asking for exactly three must raise.
    EXPECT_THROW(s.ReadBuffer(out, 3), vcl::EReadError);
    s.Seek(100, TSeekOrigin::Beginning);  // a position past the end reads nothing
    EXPECT_EQ(s.Read(out, 1), 0u);
}

TEST(MemoryStream, SeekOriginsAndRefusals) {
    vcl::TMemoryStream s;
    s.SetSize(10);
    struct Row {
        std::int64_t start;
        std::int64_t offset;
        TSeekOrigin origin;
        std::int64_t expected;
    };
    // With a size of 10, an offset of -10 from the end gives 0: the very start is still a valid
    // target.
    const Row rows[] = {{5, 2, TSeekOrigin::Beginning, 2},
                        {5, -2, TSeekOrigin::Current, 3},
                        {5, 3, TSeekOrigin::Current, 8},
                        {5, -10, TSeekOrigin::End, 0},
                        {5, 0, TSeekOrigin::End, 10}};
    for (const auto& r : rows) {
        // Each row sets its own start, since the previous Seek has moved the position.
        s.SetPosition(r.start);
        EXPECT_EQ(s.Seek(r.offset, r.origin), r.expected);
    }
    s.SetPosition(5);
    // Both seeks would land on -1, one as 5 - 6 and the next as 10 - 11, the first position before
    // the start.
    EXPECT_THROW(s.Seek(-6, TSeekOrigin::Current), vcl::EStreamError);
    EXPECT_THROW(s.Seek(-11, TSeekOrigin::End), vcl::EStreamError);
    EXPECT_EQ(s.Position(), 5);  // a refused seek keeps the position
}

TEST(MemoryStream, SetSizeTruncatesAndKeepsPositionInside) {
    vcl::TMemoryStream s;
    s.SetSize(8);
    s.SetPosition(8);
    s.SetSize(3);
    EXPECT_EQ(s.Size(), 3);
    // The position was 8, beyond the new size of 3, so shrinking pulls it back to the new end.
    EXPECT_EQ(s.Position(), 3);
    EXPECT_THROW(s.SetSize(-1), vcl::EStreamError);
    s.SetCapacity(1 << 20);  // capacity is not size
    EXPECT_EQ(s.Size(), 3);
    s.Clear();
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(s.Position(), 0);
}

TEST(BytesStream, ReadsWithoutCopyingAndRefusesWrites) {
    // Kept in a named vector that outlives the stream, since the stream may read the bytes in
    // place.
    const auto data = Bytes({10, 20, 30});
    vcl::TBytesStream s(data);
    EXPECT_EQ(s.Size(), 3);
    std::uint8_t out[2] = {};
    s.ReadBuffer(out, 2);
    EXPECT_EQ(out[1], 20);
    // One byte is left and two are asked for.
    EXPECT_THROW(s.ReadBuffer(out, 2), vcl::EReadError);
    EXPECT_THROW(s.WriteBuffer(out, 1), vcl::EWriteError);
    EXPECT_THROW(s.SetSize(1), vcl::EStreamError);
    // Measured from the end, 3 - 1, so the result does not depend on where the failed read left
    // the position.
    EXPECT_EQ(s.Seek(-1, TSeekOrigin::End), 2);
}

TEST(Stream, CopyFromCopiesACountOrEverything) {
    std::vector<std::uint8_t> data(200000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    vcl::TBytesStream source(data);
    source.SetPosition(10);
    vcl::TMemoryStream part;
    // Starts at the source's position 10 and leaves it at 15, which is where the next copy begins.
    EXPECT_EQ(part.CopyFrom(source, 5), 5);
    EXPECT_EQ(part.Memory()[0], data[10]);

    vcl::TMemoryStream rest;  // a count of 0 copies all that remains after the position
    // 200,000 - 15 gives 199,985 bytes.
    EXPECT_EQ(rest.CopyFrom(source, 0), static_cast<std::int64_t>(data.size() - 15));
    EXPECT_EQ(Contents(rest), std::vector<std::uint8_t>(data.begin() + 15, data.end()));
    EXPECT_EQ(rest.CopyFrom(source, 0), 0);  // nothing remains

    source.SetPosition(static_cast<std::int64_t>(data.size()) - 3);
    vcl::TMemoryStream over;
    // Three bytes remain and four are asked for: an explicit count must be met in full, and a
    // shorter copy is an error.
    EXPECT_THROW(over.CopyFrom(source, 4), vcl::EReadError);
}

class FileStreamTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    fixtures::TempFolder dir_{"vcl-stream-test"};
};

TEST_F(FileStreamTest, CreateWriteReopenRead) {
    const std::string path = Path("data.bin");
    const auto bytes = Bytes({1, 2, 3, 4, 5, 6});
    {
        // The inner block closes the file before it is opened again for reading.
        vcl::TFileStream out(path, vcl::TFileMode::Create);
        out.WriteBuffer(bytes.data(), bytes.size());
        EXPECT_EQ(out.Size(), 6);
        EXPECT_EQ(out.Position(), 6);  // Size does not move the position
        // Cuts off the last two bytes, 5 and 6, so the reopened file ends with 4.
        out.SetSize(4);
        EXPECT_EQ(out.FileName(), path);
    }
    vcl::TFileStream in(path, vcl::TFileMode::OpenRead);
    EXPECT_EQ(in.Size(), 4);
    std::uint8_t got[4] = {};
    in.ReadBuffer(got, 4);
    EXPECT_EQ(got[3], 4);
    EXPECT_THROW(in.ReadBuffer(got, 1), vcl::EReadError);
    EXPECT_THROW(in.WriteBuffer(got, 1), vcl::EWriteError);  // opened for reading only
}

TEST_F(FileStreamTest, OpenFailuresNameTheFileAndTheReason) {
    struct Row {
        std::string path;
        vcl::TFileMode mode;
        // Says which exception class is expected: EFCreateError for Create, EFOpenError for the
        // two open modes. Each handler below checks it.
        bool create;
        const char* reason;
    };
    // The second row shows that OpenWrite does not create a missing file. The last needs a check
    // by the stream itself, because the system lets a folder be opened for reading.
    const Row rows[] = {
        {Path("missing.bmp"), vcl::TFileMode::OpenRead, false, "No such file or directory"},
        {Path("missing.bmp"), vcl::TFileMode::OpenWrite, false, "No such file or directory"},
        {Path("no/such/dir/out.bmp"), vcl::TFileMode::Create, true, "No such file or directory"},
        {dir_.Path().string(), vcl::TFileMode::OpenRead, false, "Is a directory"},
    };
    for (const auto& r : rows) {
        try {
            vcl::TFileStream s(r.path, r.mode);
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << "opened " << r.path;
        } catch (const vcl::EFCreateError& e) {
            EXPECT_TRUE(r.create) << e.what();
            EXPECT_NE(std::string(e.what()).find(r.path), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(r.reason), std::string::npos) << e.what();
        } catch (const vcl::EFOpenError& e) {
            EXPECT_FALSE(r.create) << e.what();
            EXPECT_NE(std::string(e.what()).find(r.path), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(r.reason), std::string::npos) << e.what();
        }
    }
}

}  // namespace
