#pragma once
// A file descriptor read as a stream, for input whose size may be unknown until its end (standard
// input, a pipe); it seeks only where the descriptor can (a regular file redirected to standard
// input). The descriptor stays the caller's. Failures name the input as `name`.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "vcl/stream.h"

namespace vcl {

class InputDescriptorStream final : public TStream {
  public:
    InputDescriptorStream(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t size) override;

  private:
    int fd_;
    std::string name_;
};

}  // namespace vcl
