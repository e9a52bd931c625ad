#pragma once
// Rows of a HEIF or AVIF picture made into the toolkit's 8-bit BGR(A) rows one at a time: from
// the planes of RGB libheif decodes into (R, G, B and alpha, 8-bit samples or 16-bit ones in
// native order; its interleaved forms are the same samples copied again, a second whole picture
// beside the first), or from the codec's own planes of Y, Cb and Cr, converted as libheif 1.15
// converts them (the same matrix from the nclx description, range scaling, rounding and
// clipping, and chroma taken from the sample that covers the pixel: libheif does not interpolate
// it), so that the decoder never holds the picture in RGB at all.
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

// libheif's conversion for an nclx description: matrix and range.
struct HeifMatrix {
    bool identity = false;  // matrix 0: G, B and R stored as Y, Cb and Cr
    bool fullRange = true;
    float rCr = 1.402f;  // libheif's coefficients where the matrix names none (BT.601)
    float gCb = -0.344136f;
    float gCr = -0.714136f;
    float bCb = 1.772f;
};
// The conversion for nclx matrix `matrix` (as libheif derives it: BT.601, BT.709, BT.2020 and
// the others it knows; matrices 12 and 13 from `primaries`, red, green, blue and white, x then y).
HeifMatrix HeifMatrixOf(int matrix, bool fullRange, const float (&primaries)[8]);

struct HeifYcbcrPlanes {
    const std::uint8_t* plane[3] = {};  // Y, Cb, Cr
    std::ptrdiff_t stride[3] = {};
    int width = 0;
    int bits = 8;    // more than 8: 16-bit samples in native order
    int shiftX = 0;  // chroma subsampling: 1 across for 4:2:0 and 4:2:2, down for 4:2:0
    int shiftY = 0;
};

// Row `y` as BGR bytes, as libheif would convert it (samples of more than 8 bits rounded to 8 as
// above).
void HeifBgrRow(const HeifYcbcrPlanes& planes, const HeifMatrix& matrix, int y, std::uint8_t* row);

}  // namespace vcl
