#include "histogram_tally.h"

#include <cstring>

namespace hgm::detail {

ChannelTally::ChannelTally() noexcept {
    std::memset(sets_, 0, sizeof sets_);
    std::memset(wide_, 0, sizeof wide_);
}

void ChannelTally::Spill() noexcept {
    for (auto& t : sets_) {
        for (int at = 0; at < kSetStride; ++at) wide_[at] += t[at];
    }
    std::memset(sets_, 0, sizeof sets_);
    pending_ = 0;
}

std::uint64_t ChannelTally::Entry(int at) const noexcept {
    std::uint64_t count = wide_[at];
    for (const auto& t : sets_) count += t[at];
    return count;
}

void ChannelTally::AddBgrRow(const std::uint8_t* row, int width) noexcept {
    if (width <= 0) return;
    // No counter holds more than the pixels counted since the last spill. Spilling long before
    // 2^32 costs nothing measurable (a few thousand additions per 16 M pixels) and means every
    // picture of some size goes through it, not only those too large to test.
    constexpr std::uint64_t kSpillPixels = std::uint64_t{1} << 24;
    const auto pixels = static_cast<std::uint64_t>(width);
    if (pending_ + pixels > kSpillPixels && pending_ > 0) Spill();
    pending_ += pixels;
    const std::uint8_t* p = row;
    int x = 0;
    for (; x + kSets <= width; x += kSets, p += 3 * kSets) {
#pragma GCC unroll 4
        for (int set = 0; set < kSets; ++set) {
            const unsigned b = p[3 * set];
            const unsigned g = p[3 * set + 1];
            const unsigned r = p[3 * set + 2];
            std::uint32_t* const t = sets_[set];
            ++t[kBlue + b];
            ++t[kGreen + g];
            ++t[kRed + r];
            ++t[kSum + b + g + r];
        }
    }
    for (; x < width; ++x, p += 3) {
        const unsigned b = p[0];
        const unsigned g = p[1];
        const unsigned r = p[2];
        std::uint32_t* const t = sets_[0];
        ++t[kBlue + b];
        ++t[kGreen + g];
        ++t[kRed + r];
        ++t[kSum + b + g + r];
    }
}

void ChannelTally::AddTo(TChannelCounts& red, TChannelCounts& green, TChannelCounts& blue,
                         TChannelCounts& bright) const noexcept {
    // The unit's counts are 32 bits: a larger count keeps its low 32 bits, as 32-bit adding does.
    std::array<LevelCounts, 4> wide{};
    AddTo(wide);
    for (std::size_t v = 0; v < 256; ++v) {
        red[v] += static_cast<std::int32_t>(static_cast<std::uint32_t>(wide[0][v]));
        green[v] += static_cast<std::int32_t>(static_cast<std::uint32_t>(wide[1][v]));
        blue[v] += static_cast<std::int32_t>(static_cast<std::uint32_t>(wide[2][v]));
        bright[v] += static_cast<std::int32_t>(static_cast<std::uint32_t>(wide[3][v]));
    }
}

void ChannelTally::AddTo(std::array<LevelCounts, 4>& counts) const noexcept {
    for (int v = 0; v < 256; ++v) {
        const auto level = static_cast<std::size_t>(v);
        counts[0][level] += Entry(kRed + v);
        counts[1][level] += Entry(kGreen + v);
        counts[2][level] += Entry(kBlue + v);
        // Brightness v is every sum whose quotient by 3 is v.
        counts[3][level] += Entry(kSum + 3 * v) + Entry(kSum + 3 * v + 1) + Entry(kSum + 3 * v + 2);
    }
}

}  // namespace hgm::detail
