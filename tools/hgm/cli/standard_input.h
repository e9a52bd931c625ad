#pragma once
// Reading a stream whole: standard input for the image named "-" (picture libraries want to
// seek, and a pipe cannot) and the lists of --files-from, which may come through pipes too.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace hgm::cli {

// The leading bytes a picture's kind is told by, as many as the toolkit's detection reads.
inline constexpr std::size_t kHeadBytes = 64;

// Every byte of standard input. Raises vcl::EReadError when it cannot be read and when it holds
// more than maxBytes (checked as it arrives, so an endless stream is refused, not stored).
// `checkHead`, when given, sees the first kHeadBytes bytes as soon as they have arrived (all of
// them, when the stream is shorter) and may raise to stop reading there.
std::vector<std::uint8_t> ReadStandardInput(
    std::uint64_t maxBytes,
    const std::function<void(std::span<const std::uint8_t>)>& checkHead = {});

// The same for a file by name (a pipe such as /dev/fd/N included); raises vcl::EFOpenError when
// it cannot be opened.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes);

}  // namespace hgm::cli
