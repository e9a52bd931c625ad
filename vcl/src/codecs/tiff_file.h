#pragma once
// TiffFile: a libtiff handle reading from a TStream (offsets counted from the stream's position
// when opened), whose messages are kept per handle instead of printed: the first error becomes
// the reason of a refusal, warnings are kept for the sink.
#include <tiffio.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TStream;

class TiffFile {
  public:
    // `size` is the number of the stream's bytes from its position on; libtiff may allocate at
    // most `maxAllocation` bytes at once. Raises EInvalidGraphic with libtiff's reason when the
    // header or the first directory cannot be read.
    TiffFile(TStream& stream, std::uint64_t size, std::uint64_t maxAllocation);
    ~TiffFile();
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    TIFF* Handle() const noexcept { return tif_; }
    std::uint64_t Size() const noexcept;

    // Raises the reason of a library call that failed: a stream's own exception, or
    // EInvalidGraphic with `what` and libtiff's first error message since the last Fail.
    [[noreturn]] void Fail(const std::string& what);
    // True when libtiff reported an error or a stream failed since the last Fail or Forgive.
    bool Failed() const noexcept;
    // Takes an error that libtiff reported but went on from for a warning.
    void Forgive();
    // The warnings libtiff gave since the last call, each once.
    std::vector<std::string> TakeWarnings();
    // True once the JPEG library said the data of a strip or tile ended early.
    bool SawPrematureEnd() const noexcept;

    struct Context;

  private:
    std::unique_ptr<Context> context_;
    TIFF* tif_ = nullptr;
};

}  // namespace vcl
