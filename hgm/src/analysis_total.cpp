#include "hgm/analysis_total.h"

#include <bit>
#include <span>
#include <stdexcept>

namespace hgm {

AnalysisTotal::AnalysisTotal(std::vector<ColorChannel> channels) : channels_(std::move(channels)) {
    for (std::size_t c = 0; c < kChannelNames.size(); ++c) counts_.emplace_back(256, 0);
    for (const ColorChannel channel : channels_) {
        counts_.emplace_back(static_cast<std::size_t>(ColorChannelLevels(channel)), 0);
    }
}

void AnalysisTotal::Add(const PictureAnalysis& analysis) {
    if (analysis.channels.size() != channels_.size()) {
        throw std::invalid_argument("an analysis of other channels than the total's");
    }
    ++files_;
    pixels_ += analysis.pixels;
    achromatic_ += analysis.achromatic;
    for (std::size_t c = 0; c < kChannelNames.size(); ++c) {
        for (std::size_t level = 0; level < 256; ++level) {
            counts_[c][level] += analysis.counts[c][level];
        }
    }
    for (std::size_t e = 0; e < channels_.size(); ++e) {
        std::vector<std::uint64_t>& sum = counts_[kChannelNames.size() + e];
        const std::vector<std::uint64_t>& add = analysis.channels[e].counts;
        for (std::size_t level = 0; level < sum.size() && level < add.size(); ++level) {
            sum[level] += add[level];
        }
    }
}

void AnalysisTotal::Merge(const AnalysisTotal& other) {
    if (other.channels_ != channels_) {
        throw std::invalid_argument("totals of other channels cannot be merged");
    }
    files_ += other.files_;
    pixels_ += other.pixels_;
    achromatic_ += other.achromatic_;
    for (std::size_t c = 0; c < counts_.size(); ++c) {
        for (std::size_t level = 0; level < counts_[c].size(); ++level) {
            counts_[c][level] += other.counts_[c][level];
        }
    }
}

std::vector<PictureAnalysis::ChannelCounts> AnalysisTotal::Channels() const {
    std::vector<PictureAnalysis::ChannelCounts> channels;
    for (std::size_t c = 0; c < counts_.size(); ++c) {
        PictureAnalysis::ChannelCounts entry;
        entry.channel = c < kChannelNames.size() ? static_cast<ColorChannel>(c)
                                                 : channels_[c - kChannelNames.size()];
        entry.counts = counts_[c];
        entry.stats = ComputeLevelStats(std::span<const std::uint64_t>(entry.counts));
        if (entry.channel == ColorChannel::Hue) {
            entry.stats.mean = CircularMeanHue(entry.counts).value_or(0.0);
        }
        channels.push_back(std::move(entry));
    }
    return channels;
}

double UnitScale(ColorChannel channel) noexcept {
    return channel == ColorChannel::Hue ? 360.0 : 255.0;
}

ColorUnion::ColorUnion() : words_(std::make_unique<std::atomic<std::uint64_t>[]>(kWords)) {}

void ColorUnion::Add(const BgrBand& band) noexcept {
    for (const std::uint8_t* p : band.rows) {
        for (int x = 0; x < band.width; ++x, p += 3) {
            const std::uint32_t rgb =
                (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
            std::atomic<std::uint64_t>& word = words_[rgb >> 6];
            const std::uint64_t bit = std::uint64_t{1} << (rgb & 63);
            // Most pixels repeat a colour already in: the bit is read before it is written.
            if ((word.load(std::memory_order_relaxed) & bit) == 0) {
                word.fetch_or(bit, std::memory_order_relaxed);
            }
        }
    }
}

void ColorUnion::Merge(const ColorUnion& other) noexcept {
    for (std::size_t i = 0; i < kWords; ++i) {
        words_[i].fetch_or(other.words_[i].load(std::memory_order_relaxed),
                           std::memory_order_relaxed);
    }
}

void ColorUnion::CopyWords(std::uint64_t* out) const noexcept {
    for (std::size_t i = 0; i < kWords; ++i) out[i] = words_[i].load(std::memory_order_relaxed);
}

std::uint64_t ColorUnion::Count() const noexcept {
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < kWords; ++i) {
        n += static_cast<std::uint64_t>(std::popcount(words_[i].load(std::memory_order_relaxed)));
    }
    return n;
}

}  // namespace hgm
