#pragma once
// Reading standard input for the image named "-" as the decoder asks for it, and reading a stream
// whole: the lists of --files-from, which may come through pipes too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vcl/stream.h"

namespace hgm::cli {

// A pipe as a stream a decoder can read and seek in. Bytes are taken from the descriptor only as
// reads reach them, so a stream the decoder refuses from its first bytes is never read further;
// they stay, in chunks of a fixed size (never a buffer that doubles), since decoders read ahead
// and come back. More than `maxBytes` in all raises EReadError "standard input holds more than N
// bytes, more than this reader takes". The size is known once the end has been read (Size raises
// EStreamError before); ReadToEnd reads it for decoders that need the size.
class PipeStream final : public vcl::TStream {
  public:
    PipeStream(int fd, std::uint64_t maxBytes) : fd_(fd), maxBytes_(maxBytes) {}
    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;  // raises EWriteError
    std::int64_t Seek(std::int64_t offset, vcl::TSeekOrigin origin) override;
    std::int64_t Size() override;
    void SetSize(std::int64_t size) override;  // raises EStreamError
    void ReadToEnd();

  private:
    bool Pull();  // one more chunk from the descriptor; false at its end

    int fd_;  // not owned
    std::uint64_t maxBytes_;
    std::vector<std::vector<std::uint8_t>> chunks_;
    std::uint64_t have_ = 0;  // bytes taken so far
    std::uint64_t position_ = 0;
    bool ended_ = false;
};

// The leading bytes a picture's kind is told by, as many as the toolkit's detection reads.
inline constexpr std::size_t kHeadBytes = 64;

// Every byte of standard input (a list of names). Raises vcl::EReadError when it cannot be read
// and when it holds more than maxBytes (checked as it arrives, so an endless stream is refused,
// not stored).
std::vector<std::uint8_t> ReadStandardInput(std::uint64_t maxBytes);

// The same for a file by name (a pipe such as /dev/fd/N included); raises vcl::EFOpenError when
// it cannot be opened.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes);

}  // namespace hgm::cli
