#include "hgm/top_colors.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "pixel_keys.h"
#include "vcl/exception.h"
#include "vcl/pixel_format.h"

namespace hgm {
namespace {

// Up to this many pixels sorting the colours costs less than the table's pages.
constexpr std::uint64_t kSortPixels = 65536;

// One 8-bit counter per colour, in colour order: 16 MiB, of which only the pages of colours
// that occur are ever touched. A counter that wraps adds 256 to the colour's entry in a second,
// 32-bit table, which only colours of 256 pixels and more touch at all. Counters of 32 bits
// would have been simpler, but four times the memory made the walk miss the caches so often
// that it took more than twice as long.
constexpr std::size_t kColors = std::size_t{1} << 24;
// The tables are read in blocks; a block marks in `wrapped` when any of its counters wrapped.
constexpr int kBlockBits = 12;
constexpr std::size_t kBlocks = kColors >> kBlockBits;
constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;

// Better: more pixels, or as many and a lower colour value.
bool Better(const ColorCount& a, const ColorCount& b) noexcept {
    return a.count != b.count ? a.count > b.count : a.rgb < b.rgb;
}

// The n best entries seen so far; the worst of them sits at the front of a heap.
class Leaders {
  public:
    explicit Leaders(std::size_t n) : n_(n) {}

    // Counts below this cannot enter (0 while there is room).
    std::uint64_t Floor() const noexcept {
        return heap_.size() < n_ || heap_.empty() ? 0 : heap_.front().count;
    }
    void Offer(const ColorCount& entry) {
        if (n_ == 0) return;
        if (heap_.size() < n_) {
            heap_.push_back(entry);
            std::push_heap(heap_.begin(), heap_.end(), Better);
        } else if (Better(entry, heap_.front())) {
            std::pop_heap(heap_.begin(), heap_.end(), Better);
            heap_.back() = entry;
            std::push_heap(heap_.begin(), heap_.end(), Better);
        }
    }
    std::vector<ColorCount> Take() && {
        std::sort(heap_.begin(), heap_.end(), Better);
        return std::move(heap_);
    }

  private:
    std::size_t n_;
    std::vector<ColorCount> heap_;
};

TopColors BySorting(const vcl::TBitmap& copy, int width, int height, std::size_t n) {
    std::vector<std::uint32_t> keys(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
    std::uint32_t* out = keys.data();
    detail::WalkKeys(copy, width, height, [&out](std::uint32_t k) { *out++ = k; });
    std::sort(keys.begin(), keys.end());
    TopColors result;
    result.pixels = keys.size();
    Leaders leaders(n);
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t j = i + 1;
        while (j < keys.size() && keys[j] == keys[i]) ++j;
        leaders.Offer({keys[i], j - i});
        ++result.distinct;
        i = j;
    }
    result.top = std::move(leaders).Take();
    return result;
}

// Eight counters at once, as one word.
constexpr std::uint64_t kLowBits = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

int NonZeroBytes(std::uint64_t word) noexcept {
    // The high bit of each byte that is not zero, moved to its low bit, then summed by a multiply.
    const std::uint64_t nonZero = (((word & ~kHighBits) + ~kHighBits) | word) & kHighBits;
    return static_cast<int>(((nonZero >> 7) * kLowBits) >> 56);
}

// Whether some byte of `word` is at least `floor` (0 to 255).
bool AnyByteAtLeast(std::uint64_t word, std::uint64_t floor) noexcept {
    if (floor <= 1) return word != 0;
    if (floor <= 128) {
        // Adding 128 - floor to the low seven bits carries into the high bit exactly from the
        // bytes of floor and more below 128; bytes of 128 and more have the high bit already.
        return ((((word & ~kHighBits) + kLowBits * (128 - floor)) | word) & kHighBits) != 0;
    }
    for (int i = 0; i < 8; ++i) {
        if (((word >> (8 * i)) & 0xFFu) >= floor) return true;
    }
    return false;
}

// A hint that the counter will be written soon; the walk misses the caches more than it computes.
inline void Prefetch(const std::uint8_t* p) noexcept {
#if defined(__GNUC__)
    __builtin_prefetch(p, 1);
#else
    (void)p;
#endif
}

struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};

template <class T>
std::unique_ptr<T[], FreeDeleter> ZeroedTable(const char* what) {
    // calloc, not a vector: fresh memory from the system is zero already, so no page is written
    // before a colour of it occurs.
    std::unique_ptr<T[], FreeDeleter> table(static_cast<T*>(std::calloc(kColors, sizeof(T))));
    if (!table) throw vcl::EOutOfMemory(std::string("not enough memory for the ") + what);
    return table;
}

TopColors ByTable(const vcl::TBitmap& copy, int width, int height, std::size_t n) {
    const auto low = ZeroedTable<std::uint8_t>("colour counters (16 MiB)");
    const auto high = ZeroedTable<std::uint32_t>("colour counters' carries");
    std::array<std::uint8_t, kBlocks> wrapped{};
    {
        std::uint8_t* const counts = low.get();
        std::uint32_t* const carries = high.get();
        std::uint8_t* const marks = wrapped.data();
        detail::WalkKeys(
            copy, width, height,
            [=](std::uint32_t k) {
                if (++counts[k] == 0) [[unlikely]] {
                    ++carries[k];
                    marks[k >> kBlockBits] = 1;
                }
            },
            [=](std::uint32_t k) { Prefetch(counts + k); });
    }

    TopColors result;
    result.pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    Leaders leaders(n);
    const std::uint8_t* const counts = low.get();
    const std::uint32_t* const carries = high.get();
    for (std::size_t block = 0; block < kBlocks; ++block) {
        const std::size_t first = block * kBlockSize;
        if (wrapped[block] != 0) {
            for (std::size_t k = first; k < first + kBlockSize; ++k) {
                const std::uint64_t count = (std::uint64_t{carries[k]} << 8) | counts[k];
                if (count == 0) continue;
                ++result.distinct;
                if (count >= leaders.Floor()) {
                    leaders.Offer({static_cast<std::uint32_t>(k), count});
                }
            }
            continue;
        }
        for (std::size_t at = first; at < first + kBlockSize; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, counts + at, sizeof word);
            if (word == 0) continue;  // most words: no colour of theirs occurs
            result.distinct += NonZeroBytes(word);
            const std::uint64_t floor = leaders.Floor();
            if (floor > 255 || !AnyByteAtLeast(word, floor)) continue;
            for (std::size_t k = at; k < at + 8; ++k) {
                if (counts[k] != 0 && counts[k] >= leaders.Floor()) {
                    leaders.Offer({static_cast<std::uint32_t>(k), counts[k]});
                }
            }
        }
    }
    result.top = std::move(leaders).Take();
    return result;
}

}  // namespace

TopColors FindTopColors(const vcl::TBitmap& bitmap, std::size_t n) {
    vcl::TBitmap copy;
    copy.Assign(bitmap);
    copy.SetPixelFormat(vcl::pf24bit);
    const int width = copy.Width();
    const int height = copy.Height();
    if (width <= 0 || height <= 0) return {};
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    if (pixels > std::numeric_limits<std::uint32_t>::max()) {
        // A 32-bit counter could wrap; no picture within the pixel limit comes near this.
        throw vcl::EOutOfMemory("too many pixels to count colours (" + std::to_string(pixels) +
                                ")");
    }
    if (pixels <= kSortPixels) return BySorting(std::as_const(copy), width, height, n);
    return ByTable(std::as_const(copy), width, height, n);
}

}  // namespace hgm
