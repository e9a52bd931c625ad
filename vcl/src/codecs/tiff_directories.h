#pragma once
// Counting the pages of a TIFF file: the chain of image directories that its header starts.
#include <cstdint>
#include <string>
#include <vector>

namespace vcl {

class TStream;

// The most pages a file may chain; a longer chain is taken for a damaged file.
constexpr int kMaxTiffDirectories = 65535;

// Walks the directory chain of the TIFF whose header is at `start` in `stream`, `size` bytes
// long, and returns the number of directories (at least 1: the first was read already). Raises
// EInvalidGraphic when the first directory, its next-directory offset or a value it stores
// outside itself passes the end of the file (libtiff takes a missing offset for the last one and
// skips such values), and for a chain that loops or passes kMaxTiffDirectories. A later
// directory outside the file ends the count with a warning in `warnings`. Leaves the stream's
// position anywhere.
int CountTiffDirectories(TStream& stream, std::int64_t start, std::uint64_t size,
                         std::vector<std::string>& warnings);

}  // namespace vcl
