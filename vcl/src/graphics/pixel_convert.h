#pragma once
// Row-wise conversion between the pixel layouts of a bitmap and BGR888. Every conversion goes
// through BGR888 rows; the per-format work is chosen once per row, never per pixel.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vcl/bitmap.h"
#include "vcl/color.h"
#include "vcl/palette.h"
#include "vcl/pixel_format.h"

namespace vcl {

// What a row of pixels means: enough to read or write it.
struct PixelLayout {
    TPixelFormat Format = pfDevice;
    int BitCount = 24;
    TBitFields Masks;
    std::span<const TPaletteEntry> Palette;
};

// The standard masks of the 16- and 32-bit formats (zero for the others).
TBitFields StandardMasks(TPixelFormat format) noexcept;

// The palette a palette format gets when a picture is converted into it without one.
// 1 bit: black, white. 4 bits: the 16 classic colours. 8 bits: a 6x6x6 cube, then 40 greys.
std::vector<TPaletteEntry> DefaultPalette(TPixelFormat format);

// The one rule for colour masks, the bitmap's and its file form's: each mask is one run of bits
// (or 0) inside a pixel of 16 or 32 bits, and no two masks overlap.
enum class MaskFault { None, OutsidePixel, NotOneRun };
MaskFault CheckMask(int bitCount, std::uint32_t mask) noexcept;
bool MasksOverlap(const TBitFields& masks) noexcept;

// Checks masks for SetCustomFormat by that rule, and that the bit count is 16 or 32. Returns null
// when they are fine, else the reason.
const char* CheckMasks(int bitCount, const TBitFields& masks) noexcept;

// Reads pixels of one layout into BGR888.
class RowDecoder {
  public:
    explicit RowDecoder(const PixelLayout& layout);
    // Decodes pixels x .. x+count-1 of `row` into `bgr` (3 bytes per pixel).
    void Decode(const std::uint8_t* row, int x, int count, std::uint8_t* bgr) const noexcept;
    TColor ColorAt(const std::uint8_t* row, int x) const noexcept;

  private:
    struct Channel {
        int shift = 0;
        int width = 0;
        std::array<std::uint8_t, 256> small{};  // levels of a field up to 8 bits wide
        std::uint8_t Level(std::uint32_t pixel) const noexcept;
    };
    enum class Kind { Index1, Index4, Index8, Rgb555, Rgb565, Bgr24, Bgrx32, Masked16, Masked32 };
    Kind kind_;
    std::array<std::uint8_t, 256 * 3> lut_{};  // palette index -> B, G, R
    Channel red_, green_, blue_;
};

// Writes BGR888 colours into one layout, rendering each as the nearest colour the layout holds.
// Cheap to make: the look-up structures for palettes are built on first use, the palette itself
// is borrowed from the layout and must outlive the encoder.
class RowEncoder {
  public:
    explicit RowEncoder(const PixelLayout& layout);
    // Encodes `count` colours from `bgr` into pixels x .. x+count-1 of `row`.
    void Encode(const std::uint8_t* bgr, int count, std::uint8_t* row, int x);
    // The stored value (index or packed word) of the nearest representable colour.
    std::uint32_t Value(std::uint8_t b, std::uint8_t g, std::uint8_t r);
    std::uint32_t Value(TColor color) {
        return Value(GetBValue(color), GetGValue(color), GetRValue(color));
    }

  private:
    struct Channel {
        int shift = 0;
        std::array<std::uint32_t, 256> field;  // 8-bit level -> field value in place (masked only)
    };
    enum class Kind { Index, Rgb555, Rgb565, Bgr24, Bgrx32, Masked };
    // Nearest palette entry by squared distance, lowest index on a tie.
    std::uint8_t Nearest(std::uint8_t b, std::uint8_t g, std::uint8_t r) const noexcept;
    // The same, through a cache and per-cell candidate lists, for whole rows.
    std::uint8_t NearestFast(std::uint8_t b, std::uint8_t g, std::uint8_t r);
    void BuildCell(std::uint32_t cell);

    Kind kind_;
    int bitCount_;
    std::span<const TPaletteEntry> palette_;
    // Direct-mapped cache of look-ups: key is 0x01BBGGRR, 0 means empty.
    std::vector<std::uint32_t> cacheKey_;
    std::vector<std::uint8_t> cacheIndex_;
    // For each cube of 16 x 16 x 16 levels, the entries that can be nearest to a colour in it.
    std::vector<std::uint32_t> cellStart_;  // kNoCell until built
    std::vector<std::uint16_t> cellCount_;
    std::vector<std::uint8_t> candidates_;
    Channel red_, green_, blue_;
};

// Raw pixel values in a row at any bit count.
std::uint32_t ReadPixelValue(const std::uint8_t* row, int x, int bitCount) noexcept;
// Sets pixels x0 .. x1-1 of a row to one stored value.
void FillPixelValues(std::uint8_t* row, int x0, int x1, std::uint32_t value, int bitCount) noexcept;
// Copies `count` raw pixels between rows of the same bit count (the spans may not overlap).
void CopyPixelValues(const std::uint8_t* src, int srcX, std::uint8_t* dst, int dstX, int count,
                     int bitCount) noexcept;

}  // namespace vcl
