#pragma once
// Walking the pixels of a pf24bit bitmap as 24-bit keys: the three bytes blue, green, red read as
// one number, which is the colour's 0xRRGGBB value. The distinct count and the top colours both
// visit every pixel this way.
#include <bit>
#include <cstdint>
#include <cstring>

#include "vcl/bitmap.h"

namespace hgm::detail {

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

// Two neighbouring pixels of each of four rows; the caller guarantees that a pixel follows them.
template <class Visit>
inline void VisitPairs(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                       const std::uint8_t* d, Visit& visit) {
    const std::uint32_t ka = Key4(a), kb = Key4(b), kc = Key4(c), kd = Key4(d);
    const std::uint32_t la = Key4(a + 3), lb = Key4(b + 3), lc = Key4(c + 3), ld = Key4(d + 3);
    visit(ka);
    visit(kb);
    visit(kc);
    visit(kd);
    visit(la);
    visit(lb);
    visit(lc);
    visit(ld);
}

// Calls visit(key) for every pixel of BGR888 rows, row y at rowAt(y) (the const rows of a pf24bit
// bitmap, or a band of rows), so that no pixels are copied. Order does not matter to a count: four
// bands of rows are walked side by side, so that neighbouring pixels, which tend to share a colour,
// land on different table entries one after another. One update waiting for the last to the same
// entry made the walk several times slower.
//
// ahead(key) is called, on the pixel kAhead pixels further along each band's row, before the
// visits of each step, so that a visitor whose table does not fit the caches can ask for the
// entry it will need early (the pixels near a row's end get no such call).
inline constexpr int kAhead = 16;

template <class RowAt, class Visit, class Ahead>
void WalkKeyRows(const RowAt& rowAt, int width, int height, Visit&& visit, Ahead&& ahead) {
    const int band = height / 4;
    for (int y = 0; y < band; ++y) {
        const std::uint8_t* a = rowAt(y);
        const std::uint8_t* b = rowAt(y + band);
        const std::uint8_t* c = rowAt(y + 2 * band);
        const std::uint8_t* d = rowAt(y + 3 * band);
        int x = 0;
        // While another pixel follows, a 4-byte load of the last one stays inside the row. All
        // eight keys are read before the first visit, which could otherwise alias the pixels.
        for (; x + kAhead + 2 < width; x += 2, a += 6, b += 6, c += 6, d += 6) {
            ahead(Key4(a + 3 * kAhead));
            ahead(Key4(b + 3 * kAhead));
            ahead(Key4(c + 3 * kAhead));
            ahead(Key4(d + 3 * kAhead));
            VisitPairs(a, b, c, d, visit);
        }
        for (; x + 2 < width; x += 2, a += 6, b += 6, c += 6, d += 6) VisitPairs(a, b, c, d, visit);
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
        const std::uint8_t* p = rowAt(y);
        int x = 0;
        for (; x + 1 < width; ++x, p += 3) visit(Key4(p));
        visit(Key3(p));
    }
}

template <class RowAt, class Visit>
void WalkKeyRows(const RowAt& rowAt, int width, int height, Visit&& visit) {
    WalkKeyRows(rowAt, width, height, visit, [](std::uint32_t) {});
}

template <class Visit, class Ahead>
void WalkKeys(const vcl::TBitmap& copy, int width, int height, Visit&& visit, Ahead&& ahead) {
    WalkKeyRows([&copy](int y) { return copy.ScanLine(y); }, width, height, visit, ahead);
}

template <class Visit>
void WalkKeys(const vcl::TBitmap& copy, int width, int height, Visit&& visit) {
    WalkKeys(copy, width, height, visit, [](std::uint32_t) {});
}

}  // namespace hgm::detail
