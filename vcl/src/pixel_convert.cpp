/*
 * Converts rows of pixels between packed formats and plain blue-green-red byte triples. RowDecoder
 * and RowEncoder each choose a kind from the layout and build lookup tables once, which keeps the
 * per-pixel work in Decode and Encode small. For palette formats the encoder finds the nearest
 * entry through tables it fills while encoding, so an encoder changes as it is used and must not
 * be shared between threads without a lock. ReadPixelValue, FillPixelValues and CopyPixelValues
 * move raw pixel values with no colour conversion.
 */
#include "pixel_convert.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vcl {
namespace {

// Repeating the top bits at the bottom makes the range reach both ends: 31 gives 248 | 7 = 255 and
// 16 gives 128 | 4 = 132. A bare shift would stop at 248.
constexpr std::uint8_t Expand5(unsigned v) noexcept {
    return static_cast<std::uint8_t>((v << 3) | (v >> 2));
}
constexpr std::uint8_t Expand6(unsigned v) noexcept {
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// For each 8-bit level, the field level whose expansion is nearest to it.
template <int Bits>
constexpr std::array<std::uint8_t, 256> NearestLevels() {
    std::array<std::uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        int best = 0;
        int bestDistance = 1 << 20;
        for (int level = 0; level < (1 << Bits); ++level) {
            const int expanded = Bits == 5 ? Expand5(level) : Expand6(level);
            const int distance = expanded > v ? expanded - v : v - expanded;
            // Strict comparison, so a tie keeps the lower level: with 5 bits, 4 lies as far from 0
            // as from 8 and maps to level 0, while 5 maps to level 1.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = level;
            }
        }
        table[v] = static_cast<std::uint8_t>(best);
    }
    return table;
}
constexpr auto kNearest5 = NearestLevels<5>();
constexpr auto kNearest6 = NearestLevels<6>();

// countr_zero of 0 is 32, and shifting a 32-bit value that far is undefined, so an empty mask gets
// shift 0.
int MaskShift(std::uint32_t mask) noexcept {
    return mask == 0 ? 0 : std::countr_zero(mask);
}
// The bit count equals the field's width only for one unbroken run of bits, which CheckMasks
// tests.
int MaskWidth(std::uint32_t mask) noexcept {
    return std::popcount(mask);
}

constexpr std::uint32_t kCacheSize = 4096;
// Marks a cell not built yet; 0 would not do, since it is the valid start of the first list.
constexpr std::uint32_t kNoCell = 0xFFFFFFFFu;

}  // namespace

TBitFields StandardMasks(TPixelFormat format) noexcept {
    switch (format) {
        case pf15bit:
            return {0x7C00, 0x03E0, 0x001F};
        case pf16bit:
            return {0xF800, 0x07E0, 0x001F};
        case pf32bit:
            return {0xFF0000, 0x00FF00, 0x0000FF};
        default:
            return {};
    }
}

std::vector<TPaletteEntry> DefaultPalette(TPixelFormat format) {
    std::vector<TPaletteEntry> palette;
    switch (format) {
        case pf1bit:
            palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
            break;
        case pf4bit:
            palette = {{0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0},
                       {0, 0, 128, 0},     {128, 0, 128, 0}, {0, 128, 128, 0}, {128, 128, 128, 0},
                       {192, 192, 192, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},   {255, 255, 0, 0},
                       {0, 0, 255, 0},     {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0}};
            break;
        case pf8bit:
            palette.reserve(256);
            // A 6 x 6 x 6 colour cube fills entries 0 to 215 at index 36r + 6g + b, and steps of
            // 51 reach 255 exactly. Steps 1, 2, 3 land at index 51 as the colour 51, 102, 153.
            for (int r = 0; r < 6; ++r)
                for (int g = 0; g < 6; ++g)
                    for (int b = 0; b < 6; ++b)
                        palette.push_back({static_cast<std::uint8_t>(r * 51),
                                           static_cast<std::uint8_t>(g * 51),
                                           static_cast<std::uint8_t>(b * 51), 0});
            // Forty greys fill the remaining 256 - 216 entries. Adding 20 rounds the division by
            // 41: k = 1 gives 6 and k = 40 gives 249, so black and white, already in the cube, are
            // not repeated.
            for (int k = 1; k <= 40; ++k) {
                const auto level = static_cast<std::uint8_t>((k * 255 + 20) / 41);
                palette.push_back({level, level, level, 0});
            }
            break;
        default:
            break;
    }
    return palette;
}

// Returns null for usable masks, otherwise a literal with the reason. A zero mask is allowed and
// means that the channel is absent.
const char* CheckMasks(int bitCount, const TBitFields& masks) noexcept {
    if (bitCount != 16 && bitCount != 32) return "custom formats have 16 or 32 bits per pixel";
    const std::uint32_t limit = bitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    for (const std::uint32_t mask : {masks.Red, masks.Green, masks.Blue}) {
        if ((mask & ~limit) != 0) return "a colour mask reaches beyond the pixel's bits";
        if (mask != 0) {
            const std::uint32_t shifted = mask >> MaskShift(mask);
            // Adding 1 to an unbroken run carries past it and leaves no common bit: 0x07E0 shifts
            // to 0x3F, and 0x3F & 0x40 is 0. A mask of 0x0500 shifts to 5, and 5 & 6 is 4, so it
            // is refused. A full 32-bit mask wraps to 0 and passes.
            if ((shifted & (shifted + 1)) != 0) return "a colour mask is not one run of bits";
        }
    }
    if ((masks.Red & masks.Green) != 0 || (masks.Red & masks.Blue) != 0 ||
        (masks.Green & masks.Blue) != 0) {
        return "colour masks overlap";
    }
    return nullptr;
}

// ---- decoding ----

std::uint8_t RowDecoder::Channel::Level(std::uint32_t pixel) const noexcept {
    if (width == 0) return 0;
    // The mask is built in 64 bits because a width of 32 would be an undefined shift in a 32-bit
    // type.
    const std::uint32_t v =
        (pixel >> shift) & static_cast<std::uint32_t>((std::uint64_t{1} << width) - 1);
    if (width <= 8) return small[v];
    // Wider fields keep their top eight bits: a 10-bit 512 becomes 128.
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
    // lut_ holds bytes in output order, blue first, so Decode can copy three at a time. Entries
    // past 256 are ignored, as no index reaches them.
    const std::size_t entries = std::min<std::size_t>(layout.Palette.size(), 256);
    for (std::size_t i = 0; i < entries; ++i) {
        lut_[i * 3] = layout.Palette[i].peBlue;
        lut_[i * 3 + 1] = layout.Palette[i].peGreen;
        lut_[i * 3 + 2] = layout.Palette[i].peRed;
    }
    // Fields of up to eight bits get a table scaled to 0..255 with rounding. With 3 bits max is 7
    // and level 3 gives (765 + 3) / 7 = 109. The test for a width above 0 also avoids a division
    // by zero.
    auto setUp = [](Channel& c, std::uint32_t mask) {
        c.shift = MaskShift(mask);
        c.width = MaskWidth(mask);
        if (c.width > 0 && c.width <= 8) {
            const unsigned max = (1u << c.width) - 1;
            for (unsigned v = 0; v <= max; ++v)
                c.small[v] = static_cast<std::uint8_t>((v * 255 + max / 2) / max);
        }
    };
    setUp(red_, layout.Masks.Red);
    setUp(green_, layout.Masks.Green);
    setUp(blue_, layout.Masks.Blue);
}

// x is the first pixel in row, while the output starts at bgr[0] whatever x is. bgr needs room for
// 3 * count bytes.
void RowDecoder::Decode(const std::uint8_t* row, int x, int count,
                        std::uint8_t* bgr) const noexcept {
    const auto putIndex = [&](int i, unsigned index) {
        std::memcpy(bgr + 3 * i, &lut_[index * 3], 3);
    };
    switch (kind_) {
        case Kind::Index1:
            for (int i = 0; i < count; ++i) {
                const int p = x + i;
                // The leftmost pixel is the top bit: pixel 10 is in byte 1, shifted down by 7 - 2
                // = 5.
                putIndex(i, (row[p >> 3] >> (7 - (p & 7))) & 1u);
            }
            break;
        case Kind::Index4:
            for (int i = 0; i < count; ++i) {
                const int p = x + i;
                putIndex(i, (p & 1) ? (row[p >> 1] & 0x0Fu) : (row[p >> 1] >> 4));
            }
            break;
        case Kind::Index8: {
            const std::uint8_t* src = row + x;
            for (int i = 0; i < count; ++i) putIndex(i, src[i]);
            break;
        }
        case Kind::Rgb555:
        case Kind::Rgb565: {
            const std::uint8_t* src = row + 2 * x;
            const bool is565 = kind_ == Kind::Rgb565;
            for (int i = 0; i < count; ++i) {
                // Built byte by byte, low byte first, so neither alignment nor the host's byte
                // order matters.
                const unsigned w = src[2 * i] | (unsigned{src[2 * i + 1]} << 8);
                bgr[3 * i] = Expand5(w & 0x1F);
                if (is565) {
                    bgr[3 * i + 1] = Expand6((w >> 5) & 0x3F);
                    bgr[3 * i + 2] = Expand5(w >> 11);
                } else {
                    bgr[3 * i + 1] = Expand5((w >> 5) & 0x1F);
                    bgr[3 * i + 2] = Expand5((w >> 10) & 0x1F);
                }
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
                // Runs from the last byte down so that the first ends up lowest: 0x34, 0x12
                // becomes 0x1234.
                for (int k = bytes - 1; k >= 0; --k) w = (w << 8) | src[bytes * i + k];
                bgr[3 * i] = blue_.Level(w);
                bgr[3 * i + 1] = green_.Level(w);
                bgr[3 * i + 2] = red_.Level(w);
            }
            break;
        }
    }
}

TColor RowDecoder::ColorAt(const std::uint8_t* row, int x) const noexcept {
    std::uint8_t bgr[3];
    Decode(row, x, 1, bgr);
    return RGB(bgr[2], bgr[1], bgr[0]);
}

// ---- encoding ----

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
    // Limiting the palette to the format's capacity keeps each index small enough for a pixel.
    // palette_ is a view of the layout's entries, so they must outlive the encoder.
    if (kind_ == Kind::Index) {
        const std::size_t capacity = static_cast<std::size_t>(PaletteCapacity(layout.Format));
        palette_ = layout.Palette.first(std::min(capacity, layout.Palette.size()));
    }
    auto setUp = [](Channel& c, std::uint32_t mask) {
        c.shift = MaskShift(mask);
        c.field.fill(0);
        const int width = MaskWidth(mask);
        if (width == 0) return;
        const std::uint64_t max = (std::uint64_t{1} << width) - 1;
        for (unsigned v = 0; v < 256; ++v) {
            std::uint64_t level;
            // Wide fields scale with rounding, in 64 bits because v * max can overflow 32. With 10
            // bits, 128 becomes (130944 + 127) / 255 = 514, which decodes to 514 >> 2 = 128.
            if (width > 8) {
                level = (v * max + 127) / 255;
            } else {
                // Nearest level under the decoder's scaling, so that decoded levels round-trip.
                level = 0;
                unsigned bestDistance = 1u << 20;
                // With 3 bits the decoder yields 0, 36, 73, 109, 146, 182, 219 and 255. For 235
                // the nearest is 219, level 6, whereas the top three bits would give 7.
                for (std::uint64_t l = 0; l <= max; ++l) {
                    const unsigned decoded = static_cast<unsigned>((l * 255 + max / 2) / max);
                    const unsigned distance = decoded > v ? decoded - v : v - decoded;
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        level = l;
                    }
                }
            }
            c.field[v] = static_cast<std::uint32_t>(level << c.shift);
        }
    };
    if (kind_ == Kind::Masked) {
        setUp(red_, layout.Masks.Red);
        setUp(green_, layout.Masks.Green);
        setUp(blue_, layout.Masks.Blue);
    }
}

// Full scan by squared distance. Equal distances keep the lowest index, and an empty palette gives
// 0.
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
            if (distance == 0) break;
        }
    }
    return best;
}

// A cell is a block of 16 x 16 x 16 colours that share the top four bits of each channel. Its list
// of candidates is appended to candidates_, the vector all cells share, and NearestFast searches
// that list in place of the whole palette.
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
            // gap is the distance to the near edge of the cell's range, 0 inside it, and far that
            // to the remote edge. With lo 32 the range is 32 to 47: level 50 has gap 3 and far 18,
            // level 40 has gap 0 and far 8.
            const int below = lo[c] - level[c], above = level[c] - (lo[c] + 15);
            const int gap = below > 0 ? below : above > 0 ? above : 0;
            const int far = std::max(level[c] - lo[c], lo[c] + 15 - level[c]);
            minimum += gap * gap;
            maximum += far * far;
        }
        least[i] = minimum;
        bound = std::min(bound, maximum);
    }
    cellStart_[cell] = static_cast<std::uint32_t>(candidates_.size());
    // Going through the entries in order and keeping those equal to bound gives the same winner as
    // Nearest, ties included. The list cannot be empty, because the entry that set bound passes
    // its own test.
    for (std::size_t i = 0; i < palette_.size(); ++i)
        if (least[i] <= bound) candidates_.push_back(static_cast<std::uint8_t>(i));
    cellCount_[cell] = static_cast<std::uint16_t>(candidates_.size() - cellStart_[cell]);
}

std::uint8_t RowEncoder::NearestFast(std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    // Besides saving work, this keeps an empty palette from reaching list[0] below.
    if (palette_.size() <= 1) return 0;
    if (cacheKey_.empty()) {
        cacheKey_.assign(kCacheSize, 0);
        cacheIndex_.assign(kCacheSize, 0);
        cellStart_.assign(4096, kNoCell);
        cellCount_.assign(4096, 0);
    }
    // The bit above the colour keeps every key nonzero; without it black would match a zeroed
    // slot.
    const std::uint32_t key = 0x01000000u | (std::uint32_t{b} << 16) | (std::uint32_t{g} << 8) | r;
    const std::uint32_t slot = (key * 2654435761u) >> 20;  // 12 bits: kCacheSize slots
    if (cacheKey_[slot] == key) return cacheIndex_[slot];
    // Red 0x35, green 0xA2 and blue 0x7F fall in cell 0x3A7, the packing that BuildCell undoes.
    const std::uint32_t cell =
        (std::uint32_t{r} >> 4 << 8) | (std::uint32_t{g} >> 4 << 4) | (b >> 4);
    if (cellStart_[cell] == kNoCell) BuildCell(cell);
    // The pointer is taken after BuildCell, whose push_back may move the storage of candidates_.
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
    // A colour that hashes to a taken slot replaces the older one, which costs a later search but
    // gives no wrong answer.
    cacheKey_[slot] = key;
    cacheIndex_[slot] = best;
    return best;
}

// Gives one pixel's raw value in the form FillPixelValues expects. For the 24 and 32-bit kinds
// blue is in the low byte.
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
            // Pixels of 1 and 4 bits go on to the loop at the end, which preserves neighbours in a
            // shared byte.
            break;
        case Kind::Rgb555:
        case Kind::Rgb565: {
            std::uint8_t* dst = row + 2 * x;
            for (int i = 0; i < count; ++i) {
                const std::uint32_t w = Value(bgr[3 * i], bgr[3 * i + 1], bgr[3 * i + 2]);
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

// ---- raw values ----

std::uint32_t ReadPixelValue(const std::uint8_t* row, int x, int bitCount) noexcept {
    switch (bitCount) {
        case 1:
            return (row[x >> 3] >> (7 - (x & 7))) & 1u;
        case 4:
            return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
        case 8:
            return row[x];
        case 16:
            return row[2 * x] | (std::uint32_t{row[2 * x + 1]} << 8);
        case 24:
            return row[3 * x] | (std::uint32_t{row[3 * x + 1]} << 8) |
                   (std::uint32_t{row[3 * x + 2]} << 16);
        case 32: {
            std::uint32_t v;
            std::memcpy(&v, row + 4 * x, 4);
            return v;
        }
        default:
            return 0;
    }
}

// Writes pixels x0 up to but not including x1. Bits of value above the pixel's width are ignored,
// and pixels outside the range keep their value even in a shared byte.
void FillPixelValues(std::uint8_t* row, int x0, int x1, std::uint32_t value,
                     int bitCount) noexcept {
    if (x1 <= x0) return;
    switch (bitCount) {
        case 1: {
            const std::uint8_t bit = value & 1u;
            for (int x = x0; x < x1; ++x) {
                const std::uint8_t m = static_cast<std::uint8_t>(0x80u >> (x & 7));
                row[x >> 3] =
                    static_cast<std::uint8_t>(bit ? (row[x >> 3] | m) : (row[x >> 3] & ~m));
            }
            break;
        }
        case 4: {
            const std::uint8_t v = value & 0x0Fu;
            for (int x = x0; x < x1; ++x) {
                std::uint8_t& byte = row[x >> 1];
                byte = (x & 1) ? static_cast<std::uint8_t>((byte & 0xF0u) | v)
                               : static_cast<std::uint8_t>((byte & 0x0Fu) | (v << 4));
            }
            break;
        }
        case 8:
            std::memset(row + x0, static_cast<int>(value & 0xFFu),
                        static_cast<std::size_t>(x1 - x0));
            break;
        case 16: {
            const auto lo = static_cast<std::uint8_t>(value),
                       hi = static_cast<std::uint8_t>(value >> 8);
            for (int x = x0; x < x1; ++x) {
                row[2 * x] = lo;
                row[2 * x + 1] = hi;
            }
            break;
        }
        case 24: {
            const auto b = static_cast<std::uint8_t>(value),
                       g = static_cast<std::uint8_t>(value >> 8),
                       r = static_cast<std::uint8_t>(value >> 16);
            for (int x = x0; x < x1; ++x) {
                row[3 * x] = b;
                row[3 * x + 1] = g;
                row[3 * x + 2] = r;
            }
            break;
        }
        case 32:
            // Copied in host byte order, matching the 32-bit read in ReadPixelValue.
            for (int x = x0; x < x1; ++x) std::memcpy(row + 4 * x, &value, 4);
            break;
        default:
            break;
    }
}

void CopyPixelValues(const std::uint8_t* src, int srcX, std::uint8_t* dst, int dstX, int count,
                     int bitCount) noexcept {
    // A negative count would turn into a huge size_t below.
    if (count <= 0) return;
    if (bitCount >= 8) {
        const std::size_t bytes = static_cast<std::size_t>(bitCount / 8);
        // memcpy needs source and destination ranges that do not overlap.
        std::memcpy(dst + bytes * static_cast<std::size_t>(dstX),
                    src + bytes * static_cast<std::size_t>(srcX),
                    bytes * static_cast<std::size_t>(count));
        return;
    }
    // srcX and dstX may differ in their position within a byte, so whole bytes cannot be copied.
    for (int i = 0; i < count; ++i)
        FillPixelValues(dst, dstX + i, dstX + i + 1, ReadPixelValue(src, srcX + i, bitCount),
                        bitCount);
}

}  // namespace vcl
