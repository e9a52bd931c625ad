#pragma once
// Limits a reader checks against a file's header before it allocates any pixel buffer.
#include <cstdint>

namespace vcl {

struct TImageLimits {
    std::uint64_t MaxPixels = std::uint64_t{1} << 28;  // width * height
};

}  // namespace vcl
