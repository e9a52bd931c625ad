// RowDecoder: any layout's rows into BGR888.
#include <algorithm>
#include <cstring>

#include "graphics/pixel_convert.h"
#include "graphics/pixel_convert_bits.h"

namespace vcl {

using pixel_bits::Expand5;
using pixel_bits::Expand6;
using pixel_bits::MaskShift;
using pixel_bits::MaskWidth;

// Cuts this channel's field out of a whole pixel value and scales it to 8 bits. A channel with an
// empty mask reads as 0. Shift and width come from the lowest set bit and the number of set bits,
// so they describe a mask whose bits are adjacent.
std::uint8_t RowDecoder::Channel::Level(std::uint32_t pixel) const noexcept {
    if (width == 0) return 0;
    // The 1 is 64 bits wide because a mask may cover all 32 bits, and shifting a 32-bit 1 by 32 is
    // undefined.
    const std::uint32_t v =
        (pixel >> shift) & static_cast<std::uint32_t>((std::uint64_t{1} << width) - 1);
    if (width <= 8) return small[v];
    // Wider fields keep only their top eight bits: a 10-bit 1023 becomes 1023 >> 2 = 255.
    return static_cast<std::uint8_t>(v >> (width - 8));
}

RowDecoder::RowDecoder(const PixelLayout& layout) {
    switch (layout.Format) {
        case pf1bit:
            kind_ = Kind::Index1;
            break;
        case pf4bit:
            kind_ = Kind::Index4;
            break;
        case pf8bit:
            kind_ = Kind::Index8;
            break;
        case pf15bit:
            kind_ = Kind::Rgb555;
            break;
        case pf16bit:
            kind_ = Kind::Rgb565;
            break;
        case pf32bit:
            kind_ = Kind::Bgrx32;
            break;
        case pfCustom:
            kind_ = layout.BitCount == 16 ? Kind::Masked16 : Kind::Masked32;
            break;
        default:
            kind_ = Kind::Bgr24;
            break;
    }
    // A row index has at most 8 bits, so entries past 256 could not be reached.
    const std::size_t entries = std::min<std::size_t>(layout.Palette.size(), 256);
    for (std::size_t i = 0; i < entries; ++i) {
        // Stored in output byte order, so that Decode can copy three bytes per pixel straight from
        // the table.
        lut_[i * 3] = layout.Palette[i].peBlue;
        lut_[i * 3 + 1] = layout.Palette[i].peGreen;
        lut_[i * 3 + 2] = layout.Palette[i].peRed;
    }
    auto setUp = [](Channel& c, std::uint32_t mask) {
        c.shift = MaskShift(mask);
        c.width = MaskWidth(mask);
        if (c.width > 0 && c.width <= 8) {
            const unsigned max = (1u << c.width) - 1;
            // Adding max / 2 rounds to the nearest value. The results are not always those of
            // Expand5: level 3 of 5 bits gives 780 / 31 = 25 here and 24 there. RowEncoder
            // searches with this same formula, so the two must change together.
            for (unsigned v = 0; v <= max; ++v)
                c.small[v] = static_cast<std::uint8_t>((v * 255 + max / 2) / max);
        }
    };
    setUp(red_, layout.Masks.Red);
    setUp(green_, layout.Masks.Green);
    setUp(blue_, layout.Masks.Blue);
}

// Writes 3 * count bytes to bgr. Here x counts pixels, not bytes, from the start of the row, and
// the caller must ensure that the row holds x + count pixels.
void RowDecoder::Decode(const std::uint8_t* row, int x, int count,
                        std::uint8_t* bgr) const noexcept {
    const auto putIndex = [&](int i, unsigned index) {
        std::memcpy(bgr + 3 * i, &lut_[index * 3], 3);
    };
    switch (kind_) {
        case Kind::Index1:
            for (int i = 0; i < count; ++i) {
                const int p = x + i;
                // The leftmost pixel is the top bit of its byte: pixel 10 is in byte 1, shifted
                // down by 7 - 2 = 5.
                putIndex(i, (row[p >> 3] >> (7 - (p & 7))) & 1u);
            }
            break;
        case Kind::Index4:
            for (int i = 0; i < count; ++i) {
                const int p = x + i;
                // Even pixels sit in the high half of the byte, odd ones in the low half.
                putIndex(i, (p & 1) ? (row[p >> 1] & 0x0Fu) : (row[p >> 1] >> 4));
            }
            break;
        case Kind::Index8: {
            const std::uint8_t* src = row + x;
            for (int i = 0; i < count; ++i) putIndex(i, src[i]);
            break;
        }
        case Kind::Rgb555: {
            const std::uint8_t* src = row + 2 * x;
            for (int i = 0; i < count; ++i) {
                // Joining single bytes, low one first, keeps the result independent of the row's
                // alignment and the host's byte order.
                const unsigned w = src[2 * i] | (unsigned{src[2 * i + 1]} << 8);
                bgr[3 * i] = Expand5(w & 0x1F);
                bgr[3 * i + 1] = Expand5((w >> 5) & 0x1F);
                bgr[3 * i + 2] = Expand5((w >> 10) & 0x1F);
            }
            break;
        }
        case Kind::Rgb565: {
            const std::uint8_t* src = row + 2 * x;
            for (int i = 0; i < count; ++i) {
                const unsigned w = src[2 * i] | (unsigned{src[2 * i + 1]} << 8);
                bgr[3 * i] = Expand5(w & 0x1F);
                bgr[3 * i + 1] = Expand6((w >> 5) & 0x3F);
                // No mask is needed, as w has 16 bits and only the top five remain.
                bgr[3 * i + 2] = Expand5(w >> 11);
            }
            break;
        }
        case Kind::Bgr24:
            std::memcpy(bgr, row + 3 * x, static_cast<std::size_t>(count) * 3);
            break;
        case Kind::Bgrx32: {
            const std::uint8_t* src = row + 4 * x;
            for (int i = 0; i < count; ++i) {
                bgr[3 * i] = src[4 * i];
                bgr[3 * i + 1] = src[4 * i + 1];
                bgr[3 * i + 2] = src[4 * i + 2];
            }
            break;
        }
        case Kind::Masked16:
        case Kind::Masked32: {
            const int bytes = kind_ == Kind::Masked16 ? 2 : 4;
            const std::uint8_t* src = row + bytes * x;
            for (int i = 0; i < count; ++i) {
                std::uint32_t w = 0;
                // Runs from the last byte down, so the first byte ends up lowest: 0x34, 0x12 gives
                // 0x1234.
                for (int k = bytes - 1; k >= 0; --k) w = (w << 8) | src[bytes * i + k];
                bgr[3 * i] = blue_.Level(w);
                bgr[3 * i + 1] = green_.Level(w);
                bgr[3 * i + 2] = red_.Level(w);
            }
            break;
        }
    }
}

// Goes through Decode, so a single pixel gets the same colour as in a decoded row. The bytes come
// back blue first, while RGB takes red first.
TColor RowDecoder::ColorAt(const std::uint8_t* row, int x) const noexcept {
    std::uint8_t bgr[3];
    Decode(row, x, 1, bgr);
    return RGB(bgr[2], bgr[1], bgr[0]);
}

}  // namespace vcl
