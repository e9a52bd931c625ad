/*
 * Turns one row of a decoded picture at a time into packed 8-bit blue, green, red and, where
 * present, alpha bytes. RGB planes are interleaved directly, while Y, Cb and Cr planes go through
 * a matrix that HeifMatrixOf works out beforehand from the picture's colour description. The two
 * HeifBgrRow overloads are the entry points, and the YCbCr one picks the sample width for the
 * shared template. No state is kept between calls, so rows can be made in any order.
 */
#include "codecs/heif_rows.h"

#include <algorithm>
#include <cstring>

namespace vcl {
namespace {

// Strides count bytes whatever the sample width, so the offset is applied to the byte pointer.
const std::uint8_t* PlaneRow(const HeifRgbPlanes& planes, int c, int y) {
    return planes.plane[c] + static_cast<std::ptrdiff_t>(y) * planes.stride[c];
}

// Adding top / 2 before the division rounds to nearest: at 10 bits, 512 gives (130560 + 511) /
// 1023 = 128. top must not be zero.
std::uint8_t Level(std::uint32_t v, std::uint32_t top) {
    return static_cast<std::uint8_t>((std::min(v, top) * 255 + top / 2) / top);
}

// libheif's rounding of a converted value: half up, then clipped to the samples' range.
std::uint32_t Clip(float v, int top) {
    // The cast truncates toward zero, which differs from rounding down only below zero, where the
    // result is clipped to 0 anyway.
    const long x = static_cast<long>(v + 0.5f);
    return static_cast<std::uint32_t>(x < 0 ? 0 : (x > top ? top : x));
}

template <typename Sample>
void YcbcrRow(const HeifYcbcrPlanes& planes, const HeifMatrix& m, int y, std::uint8_t* row) {
    const auto* luma = reinterpret_cast<const Sample*>(
        planes.plane[0] + static_cast<std::ptrdiff_t>(y) * planes.stride[0]);
    // With shiftY 1, picture rows 6 and 7 both read chroma row 3; cx does the same across.
    const int cy = y >> planes.shiftY;
    const auto* cbRow = reinterpret_cast<const Sample*>(
        planes.plane[1] + static_cast<std::ptrdiff_t>(cy) * planes.stride[1]);
    const auto* crRow = reinterpret_cast<const Sample*>(
        planes.plane[2] + static_cast<std::ptrdiff_t>(cy) * planes.stride[2]);
    const int top = (1 << planes.bits) - 1;
    const int half = 1 << (planes.bits - 1);
    // Black level of limited range at this depth: 16 at 8 bits, 64 at 10. The shift needs bits to
    // be at least 8.
    const int offset = 16 << (planes.bits - 8);
    const auto utop = static_cast<std::uint32_t>(top);
    const auto store = [&](std::uint32_t v) {
        return sizeof(Sample) == 1 ? static_cast<std::uint8_t>(v) : Level(v, utop);
    };
    for (int x = 0; x < planes.width; ++x, row += 3) {
        const int cx = x >> planes.shiftX;
        const int yv = luma[x];
        const int cb = cbRow[cx];
        const int cr = crRow[cx];
        std::uint32_t r = 0;
        std::uint32_t g = 0;
        std::uint32_t b = 0;
        if (m.identity) {
            r = static_cast<std::uint32_t>(std::min(cr, top));
            g = static_cast<std::uint32_t>(std::min(yv, top));
            b = static_cast<std::uint32_t>(std::min(cb, top));
        } else {
            float fy = static_cast<float>(yv);
            float fcb = static_cast<float>(cb - half);
            float fcr = static_cast<float>(cr - half);
            // Luma loses its black offset before scaling; chroma is already centred on zero. An
            // 8-bit white of 235 becomes 219 * 1.1689 = 255.99, which rounds to 256, so Clip has
            // to bring it back to 255.
            if (!m.fullRange) {
                // libheif's scaling of limited range (256/219 and 256/224).
                fy = static_cast<float>(yv - offset) * 1.1689f;
                fcb = fcb * 1.1429f;
                fcr = fcr * 1.1429f;
            }
            r = Clip(fy + m.rCr * fcr, top);
            g = Clip(fy + m.gCb * fcb + m.gCr * fcr, top);
            b = Clip(fy + m.bCb * fcb, top);
        }
        row[0] = store(b);
        row[1] = store(g);
        row[2] = store(r);
    }
}

}  // namespace

HeifMatrix HeifMatrixOf(int matrix, bool fullRange, const float (&primaries)[8]) {
    HeifMatrix m;
    m.fullRange = fullRange;
    m.identity = matrix == 0;
    float kr = 0;
    float kb = 0;
    if (matrix == 12 || matrix == 13) {
        // Derived from the primaries, in libheif's order of operations.
        const float rX = primaries[0], rY = primaries[1], gX = primaries[2], gY = primaries[3];
        const float bX = primaries[4], bY = primaries[5], wX = primaries[6], wY = primaries[7];
        const float zr = 1 - (rX + rY);
        const float zg = 1 - (gX + gY);
        const float zb = 1 - (bX + bY);
        const float zw = 1 - (wX + wY);
        const float denom =
            wY * (rX * (gY * zb - bY * zg) + gX * (bY * zr - rY * zb) + bX * (rY * zg - gY * zr));
        // Primaries left all zero give a zero denominator; kr and kb then stay 0 and the default
        // coefficients are kept.
        if (denom != 0.0f) {
            kr = (rY * (wX * (gY * zb - bY * zg) + wY * (bX * zg - gX * zb) +
                        zw * (gX * bY - bX * gY))) /
                 denom;
            kb = (bY * (wX * (rY * zg - gY * zr) + wY * (gX * zr - rX * zg) +
                        zw * (rX * gY - gX * rY))) /
                 denom;
        }
    } else if (matrix == 1) {
        kr = 0.2126f;
        kb = 0.0722f;
    } else if (matrix == 4) {
        kr = 0.30f;
        kb = 0.11f;
    } else if (matrix == 5 || matrix == 6) {
        kr = 0.299f;
        kb = 0.114f;
    } else if (matrix == 7) {
        kr = 0.212f;
        kb = 0.087f;
    } else if (matrix == 9 || matrix == 10) {
        kr = 0.2627f;
        kb = 0.0593f;
    }
    // An unlisted matrix number leaves both weights 0, and so the defaults in HeifMatrix.
    // Otherwise kb + kr - 1 is minus the weight of green, which makes the green terms negative:
    // matrix 1 gives rCr 1.5748, gCb -0.1873, gCr -0.4681 and bCb 1.8556.
    if (kb != 0 || kr != 0) {
        m.rCr = 2 * (-kr + 1);
        m.gCb = 2 * kb * (-kb + 1) / (kb + kr - 1);
        m.gCr = 2 * kr * (-kr + 1) / (kb + kr - 1);
        m.bCb = 2 * (-kb + 1);
    }
    return m;
}

void HeifBgrRow(const HeifYcbcrPlanes& planes, const HeifMatrix& matrix, int y, std::uint8_t* row) {
    if (planes.bits > 8) {
        YcbcrRow<std::uint16_t>(planes, matrix, y, row);
    } else {
        YcbcrRow<std::uint8_t>(planes, matrix, y, row);
    }
}

// Fills the row in one pass per plane, stepping over the other channels' bytes. The row needs
// width * 4 bytes with an alpha plane and width * 3 without.
void HeifBgrRow(const HeifRgbPlanes& planes, int y, std::uint8_t* row) {
    const std::size_t channels = planes.plane[3] != nullptr ? 4 : 3;
    const auto width = static_cast<std::size_t>(planes.width);
    // BGR(A) order: blue, green, red, alpha.
    constexpr int kOrder[4] = {2, 1, 0, 3};
    for (std::size_t c = 0; c < channels; ++c) {
        const int plane = kOrder[c];
        const std::uint8_t* in = PlaneRow(planes, plane, y);
        std::uint8_t* out = row + c;
        const int bits = planes.bits[plane];
        if (bits <= 8) {
            for (std::size_t x = 0; x < width; ++x, out += channels) *out = in[x];
            continue;
        }
        const std::uint32_t top = (std::uint32_t{1} << bits) - 1;
        for (std::size_t x = 0; x < width; ++x, out += channels) {
            std::uint16_t sample = 0;
            // Copying the two bytes reads a 16-bit sample without requiring the plane to be
            // aligned for it.
            std::memcpy(&sample, in + 2 * x, sizeof sample);
            *out = Level(sample, top);
        }
    }
}

}  // namespace vcl
