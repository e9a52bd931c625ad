#include "codecs/png_unfilter.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vcl {
namespace {

void UnfilterUp(std::uint8_t* row, const std::uint8_t* above, std::size_t bytes) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Independent bytes, 16 at a time (the compiler will not, as the rows might overlap).
    for (; i + 16 <= bytes; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(x, b));
    }
#endif
    for (; i < bytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
}

void UnfilterSub(std::uint8_t* row, std::size_t bytes, std::size_t bpp) {
    for (std::size_t i = bpp; i < bytes; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
}

void UnfilterAverage(std::uint8_t* row, const std::uint8_t* above, std::size_t bytes,
                     std::size_t bpp) {
    std::size_t i = 0;
    for (; i < bpp && i < bytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + (above[i] >> 1));
    for (; i < bytes; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - bpp] + above[i]) >> 1));
    }
}

// The neighbour closest to left + above - upperLeft, ties going to left, then above.
inline std::uint8_t Paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

void UnfilterPaeth(std::uint8_t* row, const std::uint8_t* above, std::size_t bytes,
                   std::size_t bpp) {
    std::size_t i = 0;
    for (; i < bpp && i < bytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
    for (; i < bytes; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + Paeth(row[i - bpp], above[i], above[i - bpp]));
    }
}

#if defined(__SSE2__)
// Pixels of 3 or 4 bytes, one at a time, in 16-bit lanes: the dependency on the pixel to the
// left leaves no room for wider steps, but the channels go together.
// A pixel's bytes in the low lanes of a register. Three-byte pixels are read as four bytes
// where a fourth byte follows within the row (`more`), which keeps them out of memory.
template <int Bpp>
inline __m128i LoadPixel(const std::uint8_t* p, bool more) {
    std::uint32_t v = 0;
    if (Bpp == 4 || more) {
        std::memcpy(&v, p, 4);
        if (Bpp == 3) v &= 0xFFFFFFu;
    } else {
        std::uint16_t low;
        std::memcpy(&low, p, 2);
        v = low | (std::uint32_t{p[2]} << 16);
    }
    return _mm_cvtsi32_si128(static_cast<int>(v));
}

template <int Bpp>
inline void StorePixel(std::uint8_t* p, __m128i v) {
    const auto bits = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
    if (Bpp == 4) {
        std::memcpy(p, &bits, 4);
    } else {
        const auto low = static_cast<std::uint16_t>(bits);
        std::memcpy(p, &low, 2);
        p[2] = static_cast<std::uint8_t>(bits >> 16);
    }
}

inline __m128i Abs16(__m128i v) {
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Sub is a running sum of pixels: four at a time by shifting and adding within a register.
template <int Bpp>
void SubPixels(std::uint8_t* row, std::size_t bytes) {
    constexpr std::size_t kStep = 4 * Bpp;
    const __m128i low = Bpp == 4 ? _mm_cvtsi32_si128(-1) : _mm_cvtsi32_si128(0xFFFFFF);
    __m128i a = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 16 <= bytes; i += kStep) {
        __m128i v = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)), a);
        v = _mm_add_epi8(v, _mm_slli_si128(v, Bpp));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 2 * Bpp));
        if (Bpp == 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), v);
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row + i), v);
            StorePixel<4>(row + i + 8, _mm_srli_si128(v, 8));
        }
        a = _mm_and_si128(_mm_srli_si128(v, 3 * Bpp), low);
    }
    for (; i + Bpp <= bytes; i += Bpp) {
        a = _mm_add_epi8(a, LoadPixel<Bpp>(row + i, i + Bpp < bytes));
        StorePixel<Bpp>(row + i, a);
    }
}

template <int Bpp>
void AveragePixels(std::uint8_t* row, const std::uint8_t* above, std::size_t bytes) {
    const __m128i one = _mm_set1_epi8(1);
    __m128i a = _mm_setzero_si128();
    for (std::size_t i = 0; i + Bpp <= bytes; i += Bpp) {
        const bool more = i + Bpp < bytes;
        const __m128i b = LoadPixel<Bpp>(above + i, more);
        // _mm_avg_epu8 rounds up; take the odd halves back off to round down.
        __m128i avg = _mm_avg_epu8(a, b);
        avg = _mm_sub_epi8(avg, _mm_and_si128(_mm_xor_si128(a, b), one));
        a = _mm_add_epi8(avg, LoadPixel<Bpp>(row + i, more));
        StorePixel<Bpp>(row + i, a);
    }
}

template <int Bpp>
void PaethPixels(std::uint8_t* row, const std::uint8_t* above, std::size_t bytes) {
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero;
    __m128i c = zero;
    for (std::size_t i = 0; i + Bpp <= bytes; i += Bpp) {
        const bool more = i + Bpp < bytes;
        const __m128i b = _mm_unpacklo_epi8(LoadPixel<Bpp>(above + i, more), zero);
        const __m128i x = _mm_unpacklo_epi8(LoadPixel<Bpp>(row + i, more), zero);
        const __m128i pa0 = _mm_sub_epi16(b, c);  // p - a
        const __m128i pb0 = _mm_sub_epi16(a, c);  // p - b
        const __m128i pa = Abs16(pa0);
        const __m128i pb = Abs16(pb0);
        const __m128i pc = Abs16(_mm_add_epi16(pa0, pb0));  // p - c
        const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
        const __m128i nearest =
            Select(_mm_cmpeq_epi16(smallest, pa), a, Select(_mm_cmpeq_epi16(smallest, pb), b, c));
        // Byte-wise add wraps modulo 256 and leaves the high byte of each lane zero.
        a = _mm_add_epi8(x, nearest);
        StorePixel<Bpp>(row + i, _mm_packus_epi16(a, a));
        c = b;
    }
}
#endif

}  // namespace

void UnfilterPngRow(PngFilter filter, std::uint8_t* row, const std::uint8_t* above,
                    std::size_t bytes, int bytesPerPixel) noexcept {
    const auto bpp = static_cast<std::size_t>(bytesPerPixel);
    switch (filter) {
        case PngFilter::None:
            return;
        case PngFilter::Up:
            UnfilterUp(row, above, bytes);
            return;
        case PngFilter::Sub:
#if defined(__SSE2__)
            if (bpp == 3) return SubPixels<3>(row, bytes);
            if (bpp == 4) return SubPixels<4>(row, bytes);
#endif
            UnfilterSub(row, bytes, bpp);
            return;
        case PngFilter::Average:
#if defined(__SSE2__)
            if (bpp == 3) return AveragePixels<3>(row, above, bytes);
            if (bpp == 4) return AveragePixels<4>(row, above, bytes);
#endif
            UnfilterAverage(row, above, bytes, bpp);
            return;
        case PngFilter::Paeth:
#if defined(__SSE2__)
            if (bpp == 3) return PaethPixels<3>(row, above, bytes);
            if (bpp == 4) return PaethPixels<4>(row, above, bytes);
#endif
            UnfilterPaeth(row, above, bytes, bpp);
            return;
    }
}

}  // namespace vcl
