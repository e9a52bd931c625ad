#pragma once
// giflib reading from a TStream: the handle, the read callback (buffered, since giflib asks for a
// few bytes at a time), and giflib's error codes as reasons a user can act on.
#include <gif_lib.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace vcl {

class TStream;

class GifSource {
  public:
    // Opens the GIF at the stream's position: reads its signature, screen descriptor and global
    // colour table. Raises EInvalidGraphic (or the stream's own error) when giflib fails.
    explicit GifSource(TStream& stream);
    ~GifSource();
    GifSource(const GifSource&) = delete;
    GifSource& operator=(const GifSource&) = delete;

    GifFileType* get() const noexcept { return gif_; }
    GifFileType* operator->() const noexcept { return gif_; }

    // Bytes of the file that giflib has not asked for yet, or nullopt when the stream cannot tell.
    std::optional<std::uint64_t> BytesLeft() const noexcept;

    // The reason for giflib's last failure: the stream's own error when reading failed, "the file
    // ends before the picture is complete" when the stream ended, else giflib's code in words.
    std::string Reason() const;
    // Raises the failure that Reason describes (the stream's exception, or EInvalidGraphic).
    [[noreturn]] void Fail() const;
    // True when the stream ended while giflib wanted more.
    bool Ended() const noexcept { return ended_; }
    // The last byte giflib read: after DGifGetImageHeader, the frame's LZW minimum code size,
    // which giflib keeps to itself.
    int LastByteRead() const noexcept { return lastByte_; }
    // True when reading the stream raised an error (which Fail raises again).
    bool StreamFailed() const noexcept { return static_cast<bool>(streamError_); }

  private:
    static int OnRead(GifFileType* gif, GifByteType* out, int count) noexcept;
    [[noreturn]] void FailWith(int error) const;
    std::string ReasonFor(int error) const;

    TStream& stream_;
    GifFileType* gif_ = nullptr;
    std::vector<std::uint8_t> buffer_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    int lastByte_ = -1;
    bool ended_ = false;
    std::exception_ptr streamError_;
};

}  // namespace vcl
