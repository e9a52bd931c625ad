#include "hgm/rgb_count.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "vcl/pixel_format.h"

namespace hgm {

namespace {

// One bit per 24-bit colour: 2 MiB. Smaller pictures get a smaller set and walk once per part
// of the colour space, so that memory stays within 4 bytes a pixel.
constexpr std::size_t kFullSetWords = (std::size_t{1} << 24) / 64;
// Up to this many pixels sorting the keys is cheaper than the passes of a small set.
constexpr std::uint64_t kSortPixels = 16384;

// The key of a pixel is its three bytes blue, green, red read as one 24-bit number. It is a
// one-to-one image of the RGB composition, so the number of distinct keys is the same.
inline std::uint32_t Key3(const std::uint8_t* p) noexcept {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
}

// The same key with one 4-byte load; the caller guarantees that the fourth byte is in the row.
inline std::uint32_t Key4(const std::uint8_t* p) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v & 0xFFFFFFu;
    } else {
        return Key3(p);
    }
}

// Calls visit(key) for every pixel of a pf24bit bitmap, through the const rows so that no pixels
// are copied. Order does not matter to a count: four bands of rows are walked side by side, so
// that neighbouring marks fall on different words. Neighbours in a picture tend to share a word
// of the set, and one mark waiting for the last made the walk several times slower.
template <class Visit>
void WalkKeys(const vcl::TBitmap& copy, int width, int height, Visit&& visit) {
    const int band = height / 4;
    for (int y = 0; y < band; ++y) {
        const std::uint8_t* a = copy.ScanLine(y);
        const std::uint8_t* b = copy.ScanLine(y + band);
        const std::uint8_t* c = copy.ScanLine(y + 2 * band);
        const std::uint8_t* d = copy.ScanLine(y + 3 * band);
        int x = 0;
        // While another pixel follows, a 4-byte load of the last one stays inside the row. All
        // eight keys are read before the first mark, which could otherwise alias the pixels.
        for (; x + 2 < width; x += 2, a += 6, b += 6, c += 6, d += 6) {
            const std::uint32_t ka = Key4(a), kb = Key4(b), kc = Key4(c), kd = Key4(d);
            const std::uint32_t la = Key4(a + 3), lb = Key4(b + 3), lc = Key4(c + 3),
                                ld = Key4(d + 3);
            visit(ka);
            visit(kb);
            visit(kc);
            visit(kd);
            visit(la);
            visit(lb);
            visit(lc);
            visit(ld);
        }
        // One or two pixels remain; the last is read byte by byte.
        for (; x < width; ++x, a += 3, b += 3, c += 3, d += 3) {
            const bool last = x + 1 == width;
            const std::uint32_t ka = last ? Key3(a) : Key4(a), kb = last ? Key3(b) : Key4(b),
                                kc = last ? Key3(c) : Key4(c), kd = last ? Key3(d) : Key4(d);
            visit(ka);
            visit(kb);
            visit(kc);
            visit(kd);
        }
    }
    for (int y = 4 * band; y < height; ++y) {
        const std::uint8_t* p = copy.ScanLine(y);
        int x = 0;
        for (; x + 1 < width; ++x, p += 3) visit(Key4(p));
        visit(Key3(p));
    }
}

// Bits set in a word, without relying on a population-count instruction being enabled.
inline int Ones(std::uint64_t x) noexcept {
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

std::int32_t CountAndClear(std::vector<std::uint64_t>& set) {
    std::int32_t count = 0;
    for (std::uint64_t& word : set) {
        count += Ones(word);
        word = 0;
    }
    return count;
}

// `words` is a power of two; each pass marks the keys whose top bits name that pass.
std::int32_t CountWithSet(const vcl::TBitmap& copy, int width, int height, std::size_t words) {
    std::vector<std::uint64_t> set(words);
    std::uint64_t* const bits = set.data();
    const int keyBits = std::countr_zero(words) + 6;
    if (keyBits >= 24) {
        // Marking alone keeps the walk free of a dependency on what it reads back.
        WalkKeys(copy, width, height,
                 [bits](std::uint32_t k) { bits[k >> 6] |= std::uint64_t{1} << (k & 63); });
        return CountAndClear(set);
    }
    const std::uint32_t lowMask = (std::uint32_t{1} << keyBits) - 1;
    std::int32_t count = 0;
    for (std::uint32_t pass = 0; pass < (std::uint32_t{1} << (24 - keyBits)); ++pass) {
        // Keys of other passes touch a word with an empty mask: no branch to mispredict.
        WalkKeys(copy, width, height, [=](std::uint32_t k) {
            const std::uint64_t mine = (k >> keyBits) == pass;
            bits[(k & lowMask) >> 6] |= mine << (k & 63);
        });
        count += CountAndClear(set);
    }
    return count;
}

std::int32_t CountBySorting(const vcl::TBitmap& copy, int width, int height, std::size_t pixels) {
    std::vector<std::uint32_t> keys(pixels);
    std::uint32_t* out = keys.data();
    WalkKeys(copy, width, height, [&out](std::uint32_t k) { *out++ = k; });
    std::sort(keys.begin(), keys.end());
    return static_cast<std::int32_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
}

}  // namespace

std::int32_t GetRGBCount(const vcl::TBitmap& Bmp) {
    vcl::TBitmap copy;
    copy.Assign(Bmp);
    copy.SetPixelFormat(vcl::pf24bit);
    const int width = copy.Width();
    const int height = copy.Height();
    if (width <= 0 || height <= 0) return 0;

    // In 64 bits the product of two ints cannot wrap. Memory is the smaller of 4 bytes a pixel
    // and the full set, so no picture needs refusing for its size.
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    if (pixels <= kSortPixels) {
        return CountBySorting(std::as_const(copy), width, height, static_cast<std::size_t>(pixels));
    }
    const std::uint64_t budgetWords = std::min<std::uint64_t>(pixels * 4 / 8, kFullSetWords);
    return CountWithSet(std::as_const(copy), width, height,
                        std::bit_floor(static_cast<std::size_t>(budgetWords)));
}

}  // namespace hgm
