#pragma once
// ColorCounter: every colour's pixel count, fed rows in any order and any number of bands, then
// asked for the distinct count and the most frequent colours. FindTopColors feeds it a whole
// bitmap, the streaming analyses their bands; the counts are the same either way.
//
// Up to kSortPixels pixels the keys are kept and sorted (4 bytes a pixel). Above it one 8-bit
// counter per colour, in colour order: 16 MiB, of which only the pages of colours that occur are
// ever touched. A counter that wraps adds one to its colour's carry (256 pixels each) in a small
// hash table, which only colours of 256 pixels and more enter. Counters of 32 bits would have
// been simpler, but four times the memory made the walk miss the caches so often that it took
// more than twice as long; a 32-bit table of carries beside the counters had every colour of a
// large photograph touch its pages, 64 MiB of them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "hgm/top_colors.h"
#include "pixel_keys.h"

namespace hgm::detail {

class ColorCounter {
  public:
    static constexpr std::uint64_t kSortPixels = 65536;
    static constexpr std::size_t kColors = std::size_t{1} << 24;

    // A colour's count is its carries and its 8-bit counter: 40 bits.
    static constexpr std::uint64_t kMaxPixels = (std::uint64_t{1} << 40) - 1;

    // For a picture of `pixels` pixels (rows beyond them are not counted right). Raises
    // vcl::EOutOfMemory when the tables cannot be had or a count could pass kMaxPixels.
    explicit ColorCounter(std::uint64_t pixels);

    template <class RowAt>
    void AddRows(const RowAt& rowAt, int width, int height) {
        if (width <= 0 || height <= 0) return;
        added_ += static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
        if (!low_) {
            WalkKeyRows(rowAt, width, height, [this](std::uint32_t k) { keys_.push_back(k); });
            return;
        }
        std::uint8_t* const counts = low_.get();
        Carries* const carries = &carries_;
        WalkKeyRows(
            rowAt, width, height,
            [=](std::uint32_t k) {
                if (++counts[k] == 0) [[unlikely]]
                    carries->Add(k);
            },
            [=](std::uint32_t k) { Prefetch(counts + k); });
    }

    // The distinct count and the n most frequent colours of what was added.
    TopColors Finish(std::size_t n);

  private:
    // Colour to the times its counter wrapped, by open addressing; the table doubles when half
    // full, so a colour is found in a probe or two.
    class Carries {
      public:
        void Add(std::uint32_t key);
        template <class Visit>
        void ForEach(const Visit& visit) const {
            for (std::size_t i = 0; i < keys_.size(); ++i) {
                if (keys_[i] != kEmpty) visit(keys_[i], counts_[i]);
            }
        }

      private:
        static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;  // no 24-bit key
        void Grow();
        std::vector<std::uint32_t> keys_;
        std::vector<std::uint32_t> counts_;
        std::size_t used_ = 0;
    };

    // A hint that the counter will be written soon; the walk misses the caches more than it
    // computes.
    static void Prefetch(const std::uint8_t* p) noexcept {
#if defined(__GNUC__)
        __builtin_prefetch(p, 1);
#else
        (void)p;
#endif
    }
    struct Free {
        void operator()(void* p) const noexcept { std::free(p); }
    };
    TopColors FinishSorted(std::size_t n);
    TopColors FinishTable(std::size_t n);

    std::uint64_t added_ = 0;
    std::vector<std::uint32_t> keys_;
    std::unique_ptr<std::uint8_t[], Free> low_;
    Carries carries_;
};

}  // namespace hgm::detail
