#pragma once
// Reading a stream whole: standard input for the image named "-" (picture libraries want to
// seek, and a pipe cannot) and the lists of --files-from, which may come through pipes too.
#include <cstdint>
#include <string>
#include <vector>

namespace hgm::cli {

// Every byte of standard input. Raises vcl::EReadError when it cannot be read and when it holds
// more than maxBytes (checked as it arrives, so an endless stream is refused, not stored).
std::vector<std::uint8_t> ReadStandardInput(std::uint64_t maxBytes);

// The same for a file by name (a pipe such as /dev/fd/N included); raises vcl::EFOpenError when
// it cannot be opened.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes);

}  // namespace hgm::cli
