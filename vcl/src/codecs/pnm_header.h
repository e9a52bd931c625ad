#pragma once
// The header of a PNM (P1-P6) or PAM (P7) file.
#include <cstdint>

namespace vcl {

class TStream;

enum class PnmTuple { BlackAndWhite, Grey, Rgb, Cmyk };

struct PnmHeader {
    int kind = 0;        // the digit of "P1" to "P7"
    bool plain = false;  // P1, P2 and P3 write their samples as decimal text
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint32_t maxval = 1;  // 1 for the bitmaps P1 and P4
    int depth = 1;             // samples per pixel, alpha included
    PnmTuple tuple = PnmTuple::Grey;
    bool alpha = false;  // the last sample of each pixel (PAM only)
};

// Reads the header from the stream's position through the one white-space byte (or the comment
// and its line end) that closes it, so that the stream is left at the raster's first byte.
// Raises EInvalidGraphic for a header that breaks the format: no size, a maxval of 0 or above
// 65535, a PAM tuple type and depth that do not go together.
PnmHeader ReadPnmHeader(TStream& stream);

}  // namespace vcl
