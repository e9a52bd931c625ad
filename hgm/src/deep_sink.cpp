#include "deep_sink.h"

#include <algorithm>
#include <utility>

#include "hgm/picture_analysis.h"
#include "vcl/exception.h"

namespace hgm {

std::uint64_t DeepTableBytes(const vcl::TPictureLayout& layout, std::uint64_t pixels,
                             bool distinct) noexcept {
    if (layout.DeepBits <= 0) return 0;
    // The four counts, and the red counts' running sums for the distinct colours.
    const std::uint64_t levels = std::uint64_t{1} << layout.DeepBits;
    const std::uint64_t counts = 4 * 8 * levels + (distinct ? 2 * 8 * (levels + 1) : 0);
    if (!distinct) return counts;
    // The colours grow by doubling, up to 16 bytes a pixel, and 4 more sort them.
    return pixels > (UINT64_MAX - counts) / 20 ? UINT64_MAX : counts + 20 * pixels;
}

std::string DeepLevelsNote(const vcl::TPictureFacts& facts) {
    if (facts.BitsPerSample <= 8) return {};
    return std::string("the ") + vcl::PictureFormatName(facts.Format) + " reader gives " +
           vcl::ColorTypeName(facts.ColorType) + " pictures of " +
           std::to_string(facts.BitsPerSample) +
           " bits a sample as 8-bit levels: counted at 256 levels";
}

namespace detail {

void DeepSink::Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) {
    facts_ = facts;
    if (layout.DeepBits <= 0) {
        next_.Begin(facts, layout);
        return;
    }
    crop_ = region_.crop.value_or(CropRect{0, 0, layout.Width, layout.Height});
    const std::uint64_t pixels = static_cast<std::uint64_t>(std::max(crop_.width, 0)) *
                                 static_cast<std::uint64_t>(std::max(crop_.height, 0));
    vcl::TPictureLayout more = layout;
    const std::uint64_t tables = DeepTableBytes(layout, pixels, distinct_);
    more.DecoderBytes =
        layout.DecoderBytes > UINT64_MAX - tables ? UINT64_MAX : layout.DecoderBytes + tables;
    next_.Begin(facts, more);  // refuses a region that does not fit, and reserves the memory
    bits_ = layout.DeepBits;
    channels_ = layout.DeepChannels;
    for (auto& counts : counts_) counts.assign(std::size_t{1} << bits_, 0);
}

void DeepSink::DeepRows(int y, int count, const std::uint16_t* first, std::ptrdiff_t stride) {
    if (bits_ == 0) return;
    const std::size_t top = (std::size_t{1} << bits_) - 1;
    std::uint64_t* const red = counts_[0].data();
    std::uint64_t* const green = counts_[1].data();
    std::uint64_t* const blue = counts_[2].data();
    std::uint64_t* const bright = counts_[3].data();
    for (int i = 0; i < count; ++i) {
        const int row = y + i;
        if (row < crop_.y || row >= crop_.y + crop_.height) continue;
        const std::uint16_t* p =
            first + stride * i + static_cast<std::ptrdiff_t>(crop_.x) * channels_;
        for (int x = crop_.x; x < crop_.x + crop_.width; ++x, p += channels_) {
            if (region_.mask && !region_.mask->At(x, row)) continue;
            // A reader keeps its samples below 2^bits; a sample above is a broken promise, and
            // is kept inside the table rather than written past it.
            const std::size_t r = std::min<std::size_t>(p[0], top);
            const std::size_t g = std::min<std::size_t>(p[1], top);
            const std::size_t b = std::min<std::size_t>(p[2], top);
            ++red[r];
            ++green[g];
            ++blue[b];
            ++bright[(r + g + b) / 3];
            if (distinct_) {
                colours_.push_back((std::uint64_t{r} << 32) | (std::uint64_t{g} << 16) | b);
            }
        }
    }
}

// The colours are put in order of their red by the red counts (one pass, the green and blue of
// each in 32 bits), then each red's few are sorted where they lie, in the cache: one sort of
// every 64-bit colour took 60% longer.
std::uint64_t DeepSink::DistinctColours() {
    const std::vector<std::uint64_t>& red = counts_[0];
    std::vector<std::size_t> next(red.size() + 1, 0);
    for (std::size_t r = 0; r < red.size(); ++r) next[r + 1] = next[r] + red[r];
    const std::vector<std::size_t> start = next;
    std::vector<std::uint32_t> rest(colours_.size());
    for (const std::uint64_t colour : colours_) {
        rest[next[colour >> 32]++] = static_cast<std::uint32_t>(colour);
    }
    std::vector<std::uint64_t>().swap(colours_);
    std::uint64_t distinct = 0;
    for (std::size_t r = 0; r < red.size(); ++r) {
        const auto first = rest.begin() + static_cast<std::ptrdiff_t>(start[r]);
        const auto last = rest.begin() + static_cast<std::ptrdiff_t>(start[r + 1]);
        std::sort(first, last);
        distinct += static_cast<std::uint64_t>(std::unique(first, last) - first);
    }
    return distinct;
}

DeepLevels DeepSink::Take() {
    DeepLevels deep;
    if (bits_ == 0) {
        deep.note = DeepLevelsNote(facts_);
        return deep;
    }
    deep.bits = bits_;
    deep.levels = std::size_t{1} << bits_;
    if (distinct_) deep.distinct = DistinctColours();
    for (std::size_t c = 0; c < counts_.size(); ++c) {
        deep.stats[c] = ComputeLevelStats(counts_[c]);
        deep.counts[c] = std::move(counts_[c]);
    }
    return deep;
}

}  // namespace detail
}  // namespace hgm
