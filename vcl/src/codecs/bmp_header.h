#pragma once
// The headers of a BMP file, read and checked against the file's real size before anything is
// allocated for its pixels.
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/bmp_format.h"
#include "vcl/bitmap.h"
#include "vcl/image_limits.h"
#include "vcl/palette.h"
#include "vcl/pixel_format.h"

namespace vcl {

class TStream;

namespace bmp {

struct BmpHeader {
    InfoHeader info;  // the fields as the file has them
    int width = 0;
    int height = 0;        // rows, always positive
    bool topDown = false;  // the file's first row is the top one
    int bitCount = 0;
    std::uint32_t compression = 0;
    TPixelFormat format = pf24bit;
    TBitFields masks;    // of the 16- and 32-bit formats, standard ones included
    bool alpha = false;  // the header declares an alpha mask
    std::uint32_t tableEntrySize = 4;
    std::vector<TPaletteEntry> palette;  // the colour table's first 2^bits entries (palettes only)
    std::uint64_t pixelOffset = 0;       // from the start of the file
    std::uint64_t pixelBytes = 0;        // bytes from pixelOffset that belong to the pixel data
    std::size_t rowBytes = 0;
    std::uint64_t profileOffset = 0;    // an embedded colour profile's place in the file
    std::uint64_t profileSize = 0;      // 0: none
    std::vector<std::string> warnings;  // faults of the header that reading passes over

    bool Rle() const noexcept { return compression == kBiRle8 || compression == kBiRle4; }
};

// Reads the headers and colour table in stages from the stream's position: file header, info
// header, masks, colour table, and the pixel data's extent, each checked against the `fileBytes`
// that the file holds from that position. Leaves the stream just after the palette it read.
// Raises EInvalidGraphic saying what is wrong.
BmpHeader ReadBmpHeader(TStream& stream, std::uint64_t fileBytes, const TImageLimits& limits);

// "RLE8", "RLE4" or the compression's number, for messages.
std::string CompressionName(std::uint32_t compression);

}  // namespace bmp
}  // namespace vcl
