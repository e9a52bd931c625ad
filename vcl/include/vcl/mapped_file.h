#pragma once
// TMappedFileStream: a read-only stream over a regular file mapped into memory. Reads copy from
// the mapping without a system call each, a decoder may read rows where they lie (Contents),
// and pages already read are given back as reading moves on (Release), so that mapping a large
// file does not hold it in the process's memory. A file cut short by another program while it is
// mapped reads as zeros past its new end instead of stopping the process with SIGBUS, and the
// stream knows it: Read then raises EReadError "PATH: changed while it was read", and a caller
// that read Contents() in place asks RefuseIfChanged once it is done.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "vcl/stream.h"

namespace vcl {

class TMappedFileStream : public TStream {
  public:
    // Maps the open descriptor `fd` whole and closes it. Raises EFOpenError naming `path` when the
    // file cannot be mapped (the descriptor is closed then too).
    TMappedFileStream(int fd, std::string path);
    ~TMappedFileStream() override;
    TMappedFileStream(const TMappedFileStream&) = delete;
    TMappedFileStream& operator=(const TMappedFileStream&) = delete;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;  // raises EWriteError
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(size_); }
    void SetSize(std::int64_t size) override;  // raises EStreamError
    std::span<const std::uint8_t> Contents() noexcept override { return {data_, size_}; }
    void Release(std::uint64_t begin, std::uint64_t end) noexcept override;

    const std::string& FileName() const noexcept { return path_; }

    // Whether part of the file was lost while mapped (it was cut short by another program).
    bool Changed() const noexcept;
    // Raises EReadError "PATH: changed while it was read" when Changed().
    void RefuseIfChanged() const;

  private:
    std::string path_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t position_ = 0;
    std::size_t readUpTo_ = 0;  // Read gives back the pages below this as it passes them
    int slot_ = -1;             // in the list the bus error handler reads
};

}  // namespace vcl
