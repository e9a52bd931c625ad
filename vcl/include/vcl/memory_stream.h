#pragma once
// TMemoryStream: an empty, growable stream in memory whose size is the number of bytes written.
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "vcl/stream.h"

namespace vcl {

class TMemoryStream : public TStream {
  public:
    TMemoryStream() = default;
    // A stream holding `bytes`, positioned at their start.
    explicit TMemoryStream(std::vector<std::uint8_t> bytes) noexcept : data_(std::move(bytes)) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }
    void SetSize(std::int64_t size) override;
    std::span<const std::uint8_t> Contents() noexcept override { return data_; }

    // Reserves room so that writing up to `capacity` bytes allocates nothing more.
    void SetCapacity(std::size_t capacity);
    void Clear();
    std::span<const std::uint8_t> Memory() const noexcept { return data_; }

  private:
    std::vector<std::uint8_t> data_;
    std::size_t position_ = 0;
};

// A read-only stream over bytes owned elsewhere (for decoding a buffer without copying it).
class TBytesStream : public TStream {
  public:
    explicit TBytesStream(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;  // raises EWriteError
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
    void SetSize(std::int64_t size) override;  // raises EStreamError
    std::span<const std::uint8_t> Contents() noexcept override { return bytes_; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace vcl
