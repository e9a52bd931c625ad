#pragma once
// The sizes of the derived pictures (grids and overlays) that a HEIF file declares.
//
// libheif 1.15 allocates a derived picture at the size its own item data state, which need not be
// the size its 'ispe' property declares (the one libheif reports and the decoder checks) and is
// bounded only by a limit on each side: a file of a kilobyte can make it allocate gigabytes. So
// the decoder reads these sizes from the boxes itself and checks them against the pixel limit
// before libheif decodes anything.
#include <cstdint>
#include <optional>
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

// The coded data of item `item` when it is a plain AV1 picture, which a decoder can give as it
// is: an 'av01' item whose properties are only its configuration, size, depth, colour and pixel
// aspect (nothing that rotates, mirrors, crops or picks layers), its configuration's OBUs before
// its own data. Nothing for any other item, or for data the boxes do not lay out plainly.
std::optional<std::vector<std::uint8_t>> HeifPlainAv1Data(std::span<const std::uint8_t> file,
                                                          std::uint32_t item);
// The same for a plain HEVC picture ('hvc1', its 'hvcC', its data in one extent): its parameter
// sets, then its own units, each unit whole without a length or a start code, within `file`.
std::optional<std::vector<std::span<const std::uint8_t>>> HeifPlainHevcUnits(
    std::span<const std::uint8_t> file, std::uint32_t item);

}  // namespace vcl
