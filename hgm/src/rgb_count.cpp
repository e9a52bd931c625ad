#include "hgm/rgb_count.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "pixel_keys.h"
#include "vcl/pixel_format.h"

namespace hgm {

namespace {

using detail::WalkKeys;

// One bit per 24-bit colour: 2 MiB. Smaller pictures get a smaller set and walk once per part
// of the colour space, so that memory stays within 4 bytes a pixel.
constexpr std::size_t kFullSetWords = (std::size_t{1} << 24) / 64;
// Up to this many pixels sorting the keys is cheaper than the passes of a small set.
constexpr std::uint64_t kSortPixels = 16384;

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
