#include "hgm/rgb_count.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "vcl/pixel_format.h"

namespace hgm {

namespace {

// One bit per 24-bit colour: 2 MiB, whatever the size of the picture.
constexpr std::size_t kSetWords = (std::size_t{1} << 24) / 64;
constexpr std::size_t kSetBytes = kSetWords * sizeof(std::uint64_t);
// Below this many pixels the keys themselves (4 bytes each) take less memory than the set.
constexpr std::uint64_t kKeyPixels = kSetBytes / sizeof(std::uint32_t);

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

// Calls visit(key) for every pixel of a pf24bit bitmap, rows top-down, through the const rows so
// that no pixels are copied.
template <class Visit>
void WalkKeys(const vcl::TBitmap& copy, int width, int height, Visit&& visit) {
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = copy.ScanLine(y);
        int x = 0;
        // While another pixel follows, a 4-byte load of the last one stays inside the row.
        for (; x + 4 < width; x += 4, p += 12) {
            visit(Key4(p));
            visit(Key4(p + 3));
            visit(Key4(p + 6));
            visit(Key4(p + 9));
        }
        for (; x < width; ++x, p += 3) visit(Key3(p));
    }
}

std::int32_t CountWithSet(const vcl::TBitmap& copy, int width, int height) {
    std::vector<std::uint64_t> set(kSetWords);
    std::uint64_t* const bits = set.data();
    // Marking alone keeps the walk free of a dependency on what it reads back.
    WalkKeys(copy, width, height,
             [bits](std::uint32_t k) { bits[k >> 6] |= std::uint64_t{1} << (k & 63); });
    std::int32_t count = 0;
    for (const std::uint64_t word : set) count += std::popcount(word);
    return count;
}

// Few pixels: the keys are bucketed in place by their top byte, then each bucket's low 16 bits
// are counted in a small set that is cleared again by the same keys.
std::int32_t CountWithKeys(const vcl::TBitmap& copy, int width, int height, std::size_t pixels) {
    std::vector<std::uint32_t> keys(pixels);
    std::array<std::size_t, 257> start{};
    std::uint32_t* out = keys.data();
    WalkKeys(copy, width, height, [&out, &start](std::uint32_t k) {
        *out++ = k;
        ++start[(k >> 16) + 1];
    });
    for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];

    std::array<std::size_t, 256> next{};
    for (std::size_t b = 0; b < next.size(); ++b) next[b] = start[b];
    for (std::uint32_t b = 0; b < 256; ++b) {
        while (next[b] < start[b + 1]) {
            std::uint32_t k = keys[next[b]];
            // Follow the cycle of displaced keys until one of this bucket comes back.
            for (std::uint32_t t = k >> 16; t != b; t = k >> 16) std::swap(k, keys[next[t]++]);
            keys[next[b]++] = k;
        }
    }

    std::array<std::uint64_t, 1024> low{};
    std::int32_t count = 0;
    for (std::size_t b = 0; b < 256; ++b) {
        const std::uint32_t* const first = keys.data() + start[b];
        const std::uint32_t* const last = keys.data() + start[b + 1];
        for (const std::uint32_t* k = first; k != last; ++k) {
            std::uint64_t& word = low[(*k >> 6) & 1023];
            const std::uint64_t bit = std::uint64_t{1} << (*k & 63);
            count += (word & bit) == 0;
            word |= bit;
        }
        for (const std::uint32_t* k = first; k != last; ++k) low[(*k >> 6) & 1023] = 0;
    }
    return count;
}

}  // namespace

std::int32_t GetRGBCount(const vcl::TBitmap& Bmp) {
    vcl::TBitmap copy;
    copy.Assign(Bmp);
    copy.SetPixelFormat(vcl::pf24bit);
    const int width = copy.Width();
    const int height = copy.Height();
    if (width <= 0 || height <= 0) return 0;

    // In 64 bits the product of two ints cannot wrap, and neither path allocates by it beyond
    // the fixed set: the keys are only used while they are smaller than the set.
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    if (pixels < kKeyPixels) {
        return CountWithKeys(std::as_const(copy), width, height, static_cast<std::size_t>(pixels));
    }
    return CountWithSet(std::as_const(copy), width, height);
}

}  // namespace hgm
