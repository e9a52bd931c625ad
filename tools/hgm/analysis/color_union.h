#pragma once
// ColorUnion: the set of every 24-bit colour any image of a batch holds, filled from the images'
// bands on any number of threads at once. One bit a colour: 2 MiB whatever the batch.
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "hgm/picture_analysis.h"

namespace hgm::cli {

class ColorUnion {
  public:
    ColorUnion() : words_(std::make_unique<std::atomic<std::uint64_t>[]>(kWords)) {}

    // BGR888 rows, as the analyses' bands hold them. Most pixels repeat a colour already set, so
    // a bit is read before it is written.
    void Add(const BgrBand& band) noexcept {
        for (const std::uint8_t* p : band.rows) {
            for (int x = 0; x < band.width; ++x, p += 3) {
                const std::uint32_t rgb =
                    (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
                std::atomic<std::uint64_t>& word = words_[rgb >> 6];
                const std::uint64_t bit = std::uint64_t{1} << (rgb & 63);
                if ((word.load(std::memory_order_relaxed) & bit) == 0) {
                    word.fetch_or(bit, std::memory_order_relaxed);
                }
            }
        }
    }

    // Once every image is in (the threads that added have been joined).
    std::uint64_t Count() const noexcept {
        std::uint64_t n = 0;
        for (std::size_t i = 0; i < kWords; ++i) {
            n += static_cast<std::uint64_t>(
                std::popcount(words_[i].load(std::memory_order_relaxed)));
        }
        return n;
    }

  private:
    static constexpr std::size_t kWords = (std::size_t{1} << 24) / 64;
    std::unique_ptr<std::atomic<std::uint64_t>[]> words_;
};

}  // namespace hgm::cli
