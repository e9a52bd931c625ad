#include "hgm/top_colors.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "color_counter.h"
#include "vcl/exception.h"
#include "vcl/pixel_format.h"

namespace hgm {
namespace {

using detail::ColorCounter;

// Better: more pixels, or as many and a lower colour value.
bool Better(const ColorCount& a, const ColorCount& b) noexcept {
    return a.count != b.count ? a.count > b.count : a.color < b.color;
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

// Sorts 24-bit keys in two passes of 12 bits each. For the up to 65,536 keys of a small picture a
// comparison sort took several times as long as decoding the picture.
void SortKeys(std::vector<std::uint32_t>& keys) {
    constexpr std::size_t kDigits = std::size_t{1} << 12;
    if (keys.size() < kDigits / 8) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    std::vector<std::uint32_t> low(kDigits, 0);
    std::vector<std::uint32_t> high(kDigits, 0);
    std::vector<std::uint32_t> byLow(keys.size());
    for (const std::uint32_t k : keys) {
        ++low[k & 0xFFFu];
        ++high[(k >> 12) & 0xFFFu];
    }
    std::uint32_t lowAt = 0, highAt = 0;
    for (std::size_t d = 0; d < kDigits; ++d) {
        lowAt += std::exchange(low[d], lowAt);
        highAt += std::exchange(high[d], highAt);
    }
    for (const std::uint32_t k : keys) byLow[low[k & 0xFFFu]++] = k;
    for (const std::uint32_t k : byLow) keys[high[(k >> 12) & 0xFFFu]++] = k;
}

}  // namespace

namespace detail {

ColorCounter::ColorCounter(std::uint64_t pixels) {
    if (pixels > kMaxPixels) {
        // A count could wrap; a picture of a trillion pixels is far past any real one.
        throw vcl::EOutOfMemory("too many pixels to count colours (" + std::to_string(pixels) +
                                ")");
    }
    if (pixels <= kSortPixels) {
        keys_.reserve(static_cast<std::size_t>(pixels));
        return;
    }
    // calloc, not a vector: fresh memory from the system is zero already, so no page is written
    // before a colour of it occurs.
    low_.reset(static_cast<std::uint8_t*>(std::calloc(kColors, 1)));
    if (!low_) throw vcl::EOutOfMemory("not enough memory for the colour counters (16 MiB)");
}

namespace {

// A key's first slot: a multiplicative hash, its high bits folded down (the low bits of keys are
// the blue levels, which a photograph's colours share by the thousand).
std::size_t Slot(std::uint32_t key, std::size_t mask) noexcept {
    const std::uint32_t h = key * 0x9E3779B1u;
    return (h ^ (h >> 15)) & mask;
}

}  // namespace

void ColorCounter::Carries::Add(std::uint32_t key) {
    if (2 * (used_ + 1) > keys_.size()) Grow();
    const std::size_t mask = keys_.size() - 1;
    for (std::size_t i = Slot(key, mask);; i = (i + 1) & mask) {
        if (keys_[i] == key) {
            ++counts_[i];
            return;
        }
        if (keys_[i] == kEmpty) {
            keys_[i] = key;
            counts_[i] = 1;
            ++used_;
            return;
        }
    }
}

void ColorCounter::Carries::Grow() {
    std::vector<std::uint32_t> keys(std::max<std::size_t>(keys_.size() * 2, 1024), kEmpty);
    std::vector<std::uint32_t> counts(keys.size(), 0);
    const std::size_t mask = keys.size() - 1;
    for (std::size_t at = 0; at < keys_.size(); ++at) {
        if (keys_[at] == kEmpty) continue;
        std::size_t i = Slot(keys_[at], mask);
        while (keys[i] != kEmpty) i = (i + 1) & mask;
        keys[i] = keys_[at];
        counts[i] = counts_[at];
    }
    keys_ = std::move(keys);
    counts_ = std::move(counts);
}

TopColors ColorCounter::Finish(std::size_t n) {
    TopColors result = low_ ? FinishTable(n) : FinishSorted(n);
    result.pixels = added_;
    return result;
}

TopColors ColorCounter::FinishSorted(std::size_t n) {
    SortKeys(keys_);
    TopColors result;
    Leaders leaders(n);
    for (std::size_t i = 0; i < keys_.size();) {
        std::size_t j = i + 1;
        while (j < keys_.size() && keys_[j] == keys_[i]) ++j;
        leaders.Offer({keys_[i], j - i});
        ++result.distinct;
        i = j;
    }
    result.top = std::move(leaders).Take();
    return result;
}

TopColors ColorCounter::FinishTable(std::size_t n) {
    TopColors result;
    Leaders leaders(n);
    std::uint8_t* const counts = low_.get();
    // The colours that wrapped first; their counters are then cleared, so that the walk below
    // meets only colours of fewer than 256 pixels.
    carries_.ForEach([&](std::uint32_t k, std::uint32_t carry) {
        const std::uint64_t count = (std::uint64_t{carry} << 8) | counts[k];
        counts[k] = 0;
        ++result.distinct;
        leaders.Offer({k, count});
    });
    for (std::size_t at = 0; at < kColors; at += 8) {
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
    result.top = std::move(leaders).Take();
    return result;
}

}  // namespace detail

TopColors FindTopColors(const vcl::TBitmap& bitmap, std::size_t n) {
    vcl::TBitmap copy;
    copy.Assign(bitmap);
    copy.SetPixelFormat(vcl::pf24bit);
    const int width = copy.Width();
    const int height = copy.Height();
    if (width <= 0 || height <= 0) return {};
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    ColorCounter counter(pixels);
    const vcl::TBitmap& rows = std::as_const(copy);  // reading must not unshare the pixels
    counter.AddRows([&rows](int y) { return rows.ScanLine(y); }, width, height);
    return counter.Finish(n);
}

}  // namespace hgm
