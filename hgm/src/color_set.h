#pragma once
// ColorSet: which of the 2^24 colours occur, one bit each (2 MiB). GetRGBCount and the streaming
// analyses both mark their pixels here, so the two cannot count differently.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "pixel_keys.h"

namespace hgm::detail {

// Bits set in `n` words: the CPU's population count where it has one (chosen once, at run time),
// else a portable loop; the portable one is there to be compared with.
std::int32_t CountOnes(const std::uint64_t* words, std::size_t n) noexcept;
std::int32_t CountOnesPortable(const std::uint64_t* words, std::size_t n) noexcept;

class ColorSet {
  public:
    static constexpr std::size_t kWords = (std::size_t{1} << 24) / 64;

    ColorSet();  // raises vcl::EOutOfMemory

    // Marks the colours of `height` BGR888 rows of `width` pixels, row y at rowAt(y).
    template <class RowAt>
    void AddRows(const RowAt& rowAt, int width, int height) noexcept {
        if (width <= 0 || height <= 0) return;
        std::uint64_t* const bits = bits_.get();
        // Marking alone keeps the walk free of a dependency on what it reads back.
        WalkKeyRows(rowAt, width, height,
                    [bits](std::uint32_t k) { bits[k >> 6] |= std::uint64_t{1} << (k & 63); });
    }

    // Marks every colour `other` has marked.
    void Merge(const ColorSet& other) noexcept;

    // The number of colours marked.
    std::int32_t Count() const noexcept;

  private:
    struct Free {
        void operator()(std::uint64_t* p) const noexcept { std::free(p); }
    };
    std::unique_ptr<std::uint64_t, Free> bits_;
};

}  // namespace hgm::detail
