#pragma once
// The sizes of the derived pictures (grids and overlays) that a HEIF file declares.
//
// libheif 1.15 allocates a derived picture at the size its own item data state, which need not be
// the size its 'ispe' property declares (the one libheif reports and the decoder checks) and is
// bounded only by a limit on each side: a file of a kilobyte can make it allocate gigabytes. So
// the decoder reads these sizes from the boxes itself and checks them against the pixel limit
// before libheif decodes anything.
#include <cstdint>
#include <span>
#include <vector>

namespace vcl {

struct HeifDerivedSize {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// Every grid's and overlay's output size that can be read from `file`. A structure that cannot be
// followed gives no size (libheif then judges the file); nothing is ever read outside `file`.
std::vector<HeifDerivedSize> HeifDerivedSizes(std::span<const std::uint8_t> file);

}  // namespace vcl
