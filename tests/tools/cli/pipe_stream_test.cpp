// Standard input through a pipe: bytes are taken only as reads reach them, a decoder may go back
// over what it read, the size is known at the end only, and the bound holds to the byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "cli/standard_input.h"
#include "vcl/exception.h"

namespace hgm::cli {
namespace {

// A pipe holding `bytes`, written by a thread for as long as the reader takes them.
class Pipe {
  public:
    explicit Pipe(std::string bytes) : bytes_(std::move(bytes)) {
        ::signal(SIGPIPE, SIG_IGN);  // a reader that stops early fails the write, nothing more
        if (::pipe(ends_) != 0) throw std::runtime_error("no pipe");
        writer_ = std::thread([this] {
            std::size_t done = 0;
            while (done < bytes_.size()) {
                const ::ssize_t n = ::write(ends_[1], bytes_.data() + done, bytes_.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            ::close(ends_[1]);
        });
    }
    ~Pipe() {
        ::close(ends_[0]);  // a writer still writing then fails and ends
        writer_.join();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int ReadEnd() const noexcept { return ends_[0]; }

  private:
    std::string bytes_;
    int ends_[2] = {-1, -1};
    std::thread writer_;
};

std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
    return s;
}

std::string ReadAt(PipeStream& stream, std::int64_t at, std::size_t count) {
    stream.SetPosition(at);
    std::string out(count, '\0');
    out.resize(stream.Read(out.data(), count));
    return out;
}

TEST(PipeStream, ReadsAheadAndBackAcrossChunksAndKnowsItsSizeAtTheEnd) {
    const std::string bytes = Pattern((std::size_t{5} << 20) / 2 + 123);  // 2.5 chunks
    const Pipe pipe(bytes);
    PipeStream stream(pipe.ReadEnd(), bytes.size());
    EXPECT_EQ(ReadAt(stream, 0, 64), bytes.substr(0, 64));
    EXPECT_THROW(stream.Size(), vcl::EStreamError) << "not known before the end";
    const std::int64_t across = (std::int64_t{1} << 20) - 10;
    EXPECT_EQ(ReadAt(stream, across, 100), bytes.substr(static_cast<std::size_t>(across), 100));
    EXPECT_EQ(ReadAt(stream, 5, 10), bytes.substr(5, 10)) << "back over what was read";
    EXPECT_EQ(ReadAt(stream, static_cast<std::int64_t>(bytes.size()) - 3, 10),
              bytes.substr(bytes.size() - 3));
    EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_THROW(stream.Write("x", 1), vcl::EWriteError);
}

TEST(PipeStream, TheBoundHoldsToTheByte) {
    struct Row {
        std::size_t bytes;
        std::uint64_t bound;
        bool refused;
    };
    const std::size_t kMiB = std::size_t{1} << 20;
    const Row rows[] = {{1000, 1000, false},    {1001, 1000, true},     {kMiB, kMiB, false},
                        {kMiB + 1, kMiB, true}, {3 * kMiB, kMiB, true}, {0, 10, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.bytes) + " bytes, bound " + std::to_string(row.bound));
        const Pipe pipe(Pattern(row.bytes));
        PipeStream stream(pipe.ReadEnd(), row.bound);
        if (row.refused) {
            try {
                stream.ReadToEnd();
                ADD_FAILURE() << "the bound was passed";
            } catch (const vcl::EReadError& e) {
                EXPECT_EQ(std::string(e.what()), "standard input holds more than " +
                                                     std::to_string(row.bound) +
                                                     " bytes, more than this reader takes");
            }
        } else {
            stream.ReadToEnd();
            EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(row.bytes));
        }
    }
}

}  // namespace
}  // namespace hgm::cli
