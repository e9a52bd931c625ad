/*
 * Swaps RGB pixels to BGR and groups decoded rows into bands that reach a sink in one call. Start
 * or StartUpTo settles a band's first address, stride and row count, the caller fills the rows,
 * and Deliver passes that same memory on. A row target refused by one StartUpTo is carried over to
 * the next, so bands are meant to be opened in row order.
 */
#include "codecs/row_band.h"

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define VCL_ROW_BAND_SSSE3 1
#endif

namespace vcl {
namespace {

void RgbToBgrFrom(const std::uint8_t* __restrict s, std::size_t x, std::size_t n,
                  std::uint8_t* __restrict t) {
    for (; x < n; ++x) {
        t[3 * x] = s[3 * x + 2];
        t[3 * x + 1] = s[3 * x + 1];
        t[3 * x + 2] = s[3 * x];
    }
}

#if defined(VCL_ROW_BAND_SSSE3)
// Five pixels a step through one byte shuffle; each 16-byte store runs one byte into the next
// step's pixels, which that step then writes.
__attribute__((target("ssse3"))) void RgbToBgrSsse3(const std::uint8_t* __restrict s, std::size_t n,
                                                    std::uint8_t* __restrict t) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    std::size_t x = 0;
    // The bound is on the 16 bytes loaded, not the 15 used, so at least one pixel is left for the
    // scalar tail, which rewrites the spilled byte. With n = 6 one step does pixels 0 to 4 and the
    // tail pixel 5; with n = 5 the tail does everything.
    for (; 3 * x + 16 <= 3 * n; x += 5) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(t + 3 * x), _mm_shuffle_epi8(v, order));
    }
    RgbToBgrFrom(s, x, n, t);
}

bool HaveSsse3() {
    static const bool have = [] {
        __builtin_cpu_init();  // the CPU may be asked before libgcc's constructor has run
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return have;
}
#endif

}  // namespace

void RgbToBgr(const std::uint8_t* s, std::size_t n, std::uint8_t* t) noexcept {
#if defined(VCL_ROW_BAND_SSSE3)
    if (HaveSsse3()) return RgbToBgrSsse3(s, n, t);
#endif
    RgbToBgrFrom(s, 0, n, t);
}

RowBand::RowBand(TPictureSink& sink, std::size_t rowBytes, int maxRows)
    : sink_(sink), rowBytes_(rowBytes), maxRows_(maxRows < 1 ? 1 : maxRows) {}

// All or nothing: one missing or unevenly spaced target sends the whole band to the band's own
// buffer.
void RowBand::Start(int y, int count) {
    y_ = y;
    count_ = count;
    std::uint8_t* const first = sink_.RowTarget(y);
    bool inPlace = first != nullptr;
    std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(rowBytes_);
    if (inPlace && count > 1) {
        std::uint8_t* const second = sink_.RowTarget(y + 1);
        inPlace = second != nullptr;
        // The distance may be negative, as when rows are stored bottom-up.
        if (inPlace) stride = second - first;
        for (int i = 2; inPlace && i < count; ++i) {
            inPlace = sink_.RowTarget(y + i) == first + stride * i;
        }
    }
    if (inPlace) {
        first_ = first;
        stride_ = stride;
        return;
    }
    // Allocated on first need at the full maxRows_, so later bands reuse it without being zeroed
    // again.
    if (own_.empty()) own_.assign(rowBytes_ * static_cast<std::size_t>(maxRows_), 0);
    first_ = own_.data();
    stride_ = static_cast<std::ptrdiff_t>(rowBytes_);
}

void RowBand::StartUpTo(int y, int most) {
    y_ = y;
    // A target the band before was given but could not take is this band's first row's.
    std::uint8_t* const first =
        pending_ != nullptr && pendingY_ == y ? pending_ : sink_.RowTarget(y);
    pending_ = nullptr;
    stride_ = static_cast<std::ptrdiff_t>(rowBytes_);
    if (first == nullptr) {
        if (own_.empty()) own_.assign(rowBytes_ * static_cast<std::size_t>(maxRows_), 0);
        first_ = own_.data();
        count_ = most;
        return;
    }
    first_ = first;
    count_ = 1;
    while (count_ < most) {
        std::uint8_t* const next = sink_.RowTarget(y + count_);
        if (next == nullptr) return;
        // The second row sets the stride, so a mismatch can first show at the third.
        if (count_ == 1) stride_ = next - first;
        // If rows 10 to 12 line up and row 13 does not, the band ends with three rows and row 13's
        // target waits for StartUpTo(13), which does not ask the sink for it again.
        if (next != first + stride_ * count_) {
            pending_ = next;
            pendingY_ = y + count_;
            return;
        }
        ++count_;
    }
}

void RowBand::Deliver() {
    if (count_ > 0) sink_.Rows(y_, count_, first_, stride_);
    // A second Deliver without a new start then passes nothing.
    count_ = 0;
}

}  // namespace vcl
