#include "histogram_tally.h"

#include <cstring>

namespace hgm::detail {

ChannelTally::ChannelTally() noexcept {
    std::memset(sets_, 0, sizeof sets_);
}

void ChannelTally::AddBgrRow(const std::uint8_t* row, int width) noexcept {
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
    for (std::size_t v = 0; v < 256; ++v) {
        std::uint32_t r = 0;
        std::uint32_t g = 0;
        std::uint32_t b = 0;
        std::uint32_t l = 0;
        for (const auto& t : sets_) {
            r += t[kRed + v];
            g += t[kGreen + v];
            b += t[kBlue + v];
            // Brightness v is every sum whose quotient by 3 is v.
            l += t[kSum + 3 * v] + t[kSum + 3 * v + 1] + t[kSum + 3 * v + 2];
        }
        red[v] += static_cast<std::int32_t>(r);
        green[v] += static_cast<std::int32_t>(g);
        blue[v] += static_cast<std::int32_t>(b);
        bright[v] += static_cast<std::int32_t>(l);
    }
}

}  // namespace hgm::detail
