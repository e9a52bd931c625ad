#pragma once
// The headers of a BMP file, read and checked against the file's real size before anything is
// allocated for its pixels.
#include <cstdint>
#include <string>

#include "vcl/bitmap.h"
#include "vcl/image_limits.h"
#include "vcl/pixel_format.h"

namespace vcl {

class TStream;

namespace bmp {

struct BmpHeader {
    std::uint32_t headerSize = 0;
    int width = 0;
    int height = 0;        // rows, always positive
    bool topDown = false;  // the file's first row is the top one
    int bitCount = 0;
    std::uint32_t compression = 0;
    TPixelFormat format = pf24bit;
    TBitFields masks;                 // for pfCustom
    std::uint32_t colorsUsed = 0;     // as the file declares it
    std::uint32_t paletteLength = 0;  // entries read into the palette (at most 2^bits)
    std::uint32_t tableEntrySize = 4;
    std::uint64_t tableOffset = 0;  // from the start of the file
    std::uint64_t pixelOffset = 0;
    std::uint64_t pixelBytes = 0;  // bytes from pixelOffset that belong to the pixel data
    std::size_t rowBytes = 0;
};

// Reads the file header, info header and masks from the stream's position and validates them,
// the colour table and the pixel data's extent. Leaves the stream just after what it read.
// Raises EInvalidGraphic saying what is wrong.
BmpHeader ReadBmpHeader(TStream& stream, std::uint64_t fileBytes, const TImageLimits& limits);

// "RLE8", "RLE4" or the compression's number, for messages.
std::string CompressionName(std::uint32_t compression);

}  // namespace bmp
}  // namespace vcl
