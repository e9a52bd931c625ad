#include "codecs/heif_rows.h"

#include <algorithm>
#include <cstring>

namespace vcl {
namespace {

const std::uint8_t* PlaneRow(const HeifRgbPlanes& planes, int c, int y) {
    return planes.plane[c] + static_cast<std::ptrdiff_t>(y) * planes.stride[c];
}

}  // namespace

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
            std::memcpy(&sample, in + 2 * x, sizeof sample);
            const std::uint32_t v = std::min<std::uint32_t>(sample, top);
            *out = static_cast<std::uint8_t>((v * 255 + top / 2) / top);
        }
    }
}

}  // namespace vcl
