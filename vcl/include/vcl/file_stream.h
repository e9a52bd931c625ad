#pragma once
// TFileStream: a stream over a file. Opening failures raise EFOpenError/EFCreateError naming the
// file and the system's reason.
#include <cstdint>
#include <string>

#include "vcl/stream.h"

namespace vcl {

enum class TFileMode {
    OpenRead,   // existing regular file, read only (anything else is refused without blocking)
    OpenWrite,  // existing file, write only
    Create,     // new or truncated file, read and write
};

class TFileStream : public TStream {
  public:
    TFileStream(const std::string& path, TFileMode mode);
    // Takes over a descriptor opened elsewhere (and closes it); `path` names it in messages.
    TFileStream(int handle, std::string path) noexcept;
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t size) override;
    const std::string& FileName() const noexcept { return path_; }
    int Handle() const noexcept { return fd_; }

  private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace vcl
