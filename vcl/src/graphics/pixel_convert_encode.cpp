// RowEncoder: BGR888 into any layout, each colour rendered as the nearest the layout holds.
#include <algorithm>
#include <cstring>

#include "graphics/pixel_convert.h"
#include "graphics/pixel_convert_bits.h"

namespace vcl {
namespace {

// Tied to the shift in NearestFast, which keeps the top 12 bits of a 32-bit product as the slot.
// Changing one without the other would leave slots unused or index past the cache.
constexpr std::uint32_t kCacheSize = 4096;
// Marks a cell whose candidate list is not built yet. No real start can equal it, because 4096
// cells of at most 256 candidates add up to 1,048,576.
constexpr std::uint32_t kNoCell = 0xFFFFFFFFu;

}  // namespace

using pixel_bits::kNearest5;
using pixel_bits::kNearest6;
using pixel_bits::MaskShift;
using pixel_bits::MaskWidth;

RowEncoder::RowEncoder(const PixelLayout& layout) : bitCount_(layout.BitCount) {
    switch (layout.Format) {
        case pf1bit:
        case pf4bit:
        case pf8bit:
            kind_ = Kind::Index;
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
            kind_ = Kind::Masked;
            break;
        default:
            kind_ = Kind::Bgr24;
            break;
    }
    if (kind_ == Kind::Index) {
        // Capping the palette keeps each index within the pixel's bits: a 1-bit layout searches at
        // most two entries, however many the layout brings.
        const std::size_t capacity = static_cast<std::size_t>(PaletteCapacity(layout.Format));
        palette_ = layout.Palette.first(std::min(capacity, layout.Palette.size()));
    }
    auto setUp = [](Channel& c, std::uint32_t mask) {
        c.shift = MaskShift(mask);
        c.field.fill(0);
        const int width = MaskWidth(mask);
        // The table stays all zero, so a channel with an empty mask adds no bits in Value.
        if (width == 0) return;
        const std::uint64_t max = (std::uint64_t{1} << width) - 1;
        for (unsigned v = 0; v < 256; ++v) {
            std::uint64_t level;
            if (width > 8) {
                // Rounds to the nearest level: 128 in a 10-bit field gives 131071 / 255 = 514,
                // which the decoder turns back into 514 >> 2 = 128. The arithmetic is 64-bit
                // because v * max overflows 32 bits for the widest masks.
                level = (v * max + 127) / 255;
            } else {
                // Nearest level under the decoder's scaling, so that decoded levels round-trip.
                level = 0;
                unsigned bestDistance = 1u << 20;
                for (std::uint64_t l = 0; l <= max; ++l) {
                    const unsigned decoded = static_cast<unsigned>((l * 255 + max / 2) / max);
                    const unsigned distance = decoded > v ? decoded - v : v - decoded;
                    // Ties keep the lower level. A 1-bit field decodes to 0 or 255, so 127 maps to
                    // 0 and 128 to 1.
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        level = l;
                    }
                }
            }
            // Stored already shifted, so that Value only has to OR three table entries.
            c.field[v] = static_cast<std::uint32_t>(level << c.shift);
        }
    };
    if (kind_ == Kind::Masked) {
        setUp(red_, layout.Masks.Red);
        setUp(green_, layout.Masks.Green);
        setUp(blue_, layout.Masks.Blue);
    }
}

// Searches the whole palette for the least squared distance in red, green and blue. The lowest
// index wins a tie, and an empty palette yields 0. NearestFast must return the same index, since
// Value uses this search and Encode the fast one.
std::uint8_t RowEncoder::Nearest(std::uint8_t b, std::uint8_t g, std::uint8_t r) const noexcept {
    std::uint8_t best = 0;
    int bestDistance = 1 << 30;
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        const int dr = int{palette_[i].peRed} - r;
        const int dg = int{palette_[i].peGreen} - g;
        const int db = int{palette_[i].peBlue} - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<std::uint8_t>(i);
            // No later entry can be strictly closer than an exact match, so stopping does not
            // change the result.
            if (distance == 0) break;
        }
    }
    return best;
}

// Lists the palette entries that can be nearest to some colour in one cell, a cube 16 levels wide
// on each side. The cell number holds the top four bits of red, green and blue in that order:
// 0xF80 starts at red 240, green 128, blue 0.
void RowEncoder::BuildCell(std::uint32_t cell) {
    // An entry can be nearest to some colour of the cell only if its least distance to the cell
    // is at most the smallest greatest distance of any entry to the cell.
    const int lo[3] = {static_cast<int>(cell >> 8) << 4, static_cast<int>((cell >> 4) & 15) << 4,
                       static_cast<int>(cell & 15) << 4};
    std::array<int, 256> least{};
    int bound = 1 << 30;
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        const int level[3] = {palette_[i].peRed, palette_[i].peGreen, palette_[i].peBlue};
        int minimum = 0, maximum = 0;
        for (int c = 0; c < 3; ++c) {
            const int below = lo[c] - level[c], above = level[c] - (lo[c] + 15);
            // The gap is 0 when the entry's level lies inside the cell's range. For a range of 16
            // to 31 and a level of 10, the gap is 6 and the far distance 21.
            const int gap = below > 0 ? below : above > 0 ? above : 0;
            const int far = std::max(level[c] - lo[c], lo[c] + 15 - level[c]);
            minimum += gap * gap;
            maximum += far * far;
        }
        least[i] = minimum;
        bound = std::min(bound, maximum);
    }
    // Kept as an offset rather than a pointer, because candidates_ may move its storage as later
    // cells append to it.
    cellStart_[cell] = static_cast<std::uint32_t>(candidates_.size());
    for (std::size_t i = 0; i < palette_.size(); ++i)
        if (least[i] <= bound) candidates_.push_back(static_cast<std::uint8_t>(i));
    cellCount_[cell] = static_cast<std::uint16_t>(candidates_.size() - cellStart_[cell]);
}

// Finds the same index as Nearest with less work: first a cache keyed by the exact colour, then
// the candidate list of the colour's cell, built on first use. It changes those tables, so one
// encoder must not run it from two threads at once.
std::uint8_t RowEncoder::NearestFast(std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    if (palette_.size() <= 1) return 0;
    // The tables are allocated at the first search that needs them, so encoders for other layouts
    // never pay for them.
    if (cacheKey_.empty()) {
        cacheKey_.assign(kCacheSize, 0);
        cacheIndex_.assign(kCacheSize, 0);
        cellStart_.assign(4096, kNoCell);
        cellCount_.assign(4096, 0);
    }
    // Bit 24 is set in each key, so even black differs from the 0 that fills unused slots.
    const std::uint32_t key = 0x01000000u | (std::uint32_t{b} << 16) | (std::uint32_t{g} << 8) | r;
    // The product wraps modulo 2^32, and its top bits depend on all three channels.
    const std::uint32_t slot = (key * 2654435761u) >> 20;  // 12 bits: kCacheSize slots
    if (cacheKey_[slot] == key) return cacheIndex_[slot];
    const std::uint32_t cell =
        (std::uint32_t{r} >> 4 << 8) | (std::uint32_t{g} >> 4 << 4) | (b >> 4);
    if (cellStart_[cell] == kNoCell) BuildCell(cell);
    const std::uint8_t* list = candidates_.data() + cellStart_[cell];
    std::uint8_t best = list[0];
    int bestDistance = 1 << 30;
    for (std::uint16_t k = 0; k < cellCount_[cell]; ++k) {
        const TPaletteEntry& e = palette_[list[k]];
        const int dr = int{e.peRed} - r, dg = int{e.peGreen} - g, db = int{e.peBlue} - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = list[k];
        }
    }
    // A different colour that falls in the same slot is simply replaced; it costs a new search
    // later, not a wrong result.
    cacheKey_[slot] = key;
    cacheIndex_[slot] = best;
    return best;
}

// Packs one colour into a pixel value of the layout. For the 24- and 32-bit kinds blue is the
// lowest byte, which matches the blue-first order that Encode writes.
std::uint32_t RowEncoder::Value(std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    switch (kind_) {
        case Kind::Index:
            return Nearest(b, g, r);
        case Kind::Rgb555:
            return (std::uint32_t{kNearest5[r]} << 10) | (std::uint32_t{kNearest5[g]} << 5) |
                   kNearest5[b];
        case Kind::Rgb565:
            return (std::uint32_t{kNearest5[r]} << 11) | (std::uint32_t{kNearest6[g]} << 5) |
                   kNearest5[b];
        case Kind::Bgr24:
        case Kind::Bgrx32:
            return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
        case Kind::Masked:
            return red_.field[r] | green_.field[g] | blue_.field[b];
    }
    return 0;
}

// Writes count pixels starting at pixel x. Kinds with whole-byte pixels of a known layout are
// stored directly; 1-bit, 4-bit and masked ones leave the switch and go through FillPixelValues
// one pixel at a time.
void RowEncoder::Encode(const std::uint8_t* bgr, int count, std::uint8_t* row, int x) {
    switch (kind_) {
        case Kind::Bgr24:
            std::memcpy(row + 3 * x, bgr, static_cast<std::size_t>(count) * 3);
            return;
        case Kind::Bgrx32: {
            std::uint8_t* dst = row + 4 * x;
            for (int i = 0; i < count; ++i) {
                dst[4 * i] = bgr[3 * i];
                dst[4 * i + 1] = bgr[3 * i + 1];
                dst[4 * i + 2] = bgr[3 * i + 2];
                // The source has no fourth channel, so whatever this byte held before is
                // overwritten with 0.
                dst[4 * i + 3] = 0;
            }
            return;
        }
        case Kind::Index:
            if (bitCount_ == 8) {
                std::uint8_t* dst = row + x;
                for (int i = 0; i < count; ++i)
                    dst[i] = NearestFast(bgr[3 * i], bgr[3 * i + 1], bgr[3 * i + 2]);
                return;
            }
            break;
        case Kind::Rgb555:
        case Kind::Rgb565: {
            std::uint8_t* dst = row + 2 * x;
            for (int i = 0; i < count; ++i) {
                const std::uint32_t w = Value(bgr[3 * i], bgr[3 * i + 1], bgr[3 * i + 2]);
                // The low byte goes first, as RowDecoder reads it.
                dst[2 * i] = static_cast<std::uint8_t>(w);
                dst[2 * i + 1] = static_cast<std::uint8_t>(w >> 8);
            }
            return;
        }
        case Kind::Masked:
            break;
    }
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* c = bgr + 3 * i;
        const std::uint32_t value =
            kind_ == Kind::Index ? NearestFast(c[0], c[1], c[2]) : Value(c[0], c[1], c[2]);
        FillPixelValues(row, x + i, x + i + 1, value, bitCount_);
    }
}

}  // namespace vcl
