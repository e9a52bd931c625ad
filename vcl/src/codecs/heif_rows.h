#pragma once
// Rows of a HEIF or AVIF picture as libheif decodes it into planes of RGB (R, G, B and alpha,
// 8-bit samples or 16-bit ones in native order), made into the toolkit's 8-bit BGR(A) rows one at
// a time. Planar RGB is libheif's own conversion stopped one step short: its interleaved forms
// are the same samples copied again, a second whole picture held beside the first.
#include <cstddef>
#include <cstdint>

namespace vcl {

struct HeifRgbPlanes {
    const std::uint8_t* plane[4] = {};  // R, G, B and alpha (null without it)
    std::ptrdiff_t stride[4] = {};
    int width = 0;
    int bits[4] = {8, 8, 8, 8};  // of each plane; more than 8 are 16-bit samples
};

// Row `y` as BGR(A) bytes; samples of more than 8 bits are rounded to the nearest 8-bit level
// (v * 255 / max, values above max taken as max).
void HeifBgrRow(const HeifRgbPlanes& planes, int y, std::uint8_t* row);

}  // namespace vcl
