#pragma once
// What the analyses say about a picture's alpha: how many of its pixels are fully transparent
// and how many translucent, and what an analysis does with them.
#include <array>
#include <cstdint>
#include <optional>

#include "vcl/picture_sink.h"

namespace hgm {

// Of a picture with alpha (an alpha channel, or a palette index the file marks transparent).
struct AlphaShare {
    std::uint64_t transparent = 0;  // alpha 0
    std::uint64_t translucent = 0;  // alpha 1 to 254
    // Every alpha value is 255: the picture has alpha it does not use.
    bool Opaque() const noexcept { return transparent == 0 && translucent == 0; }
};

enum class AlphaMode {
    Ignore,   // every pixel counted by its colour alone
    Skip,     // fully transparent pixels are not counted at all
    Channel,  // a fifth level count of the alpha values beside the four
};

// The level counts of a picture's alpha as its rows arrive, for the rows a decoder delivers
// with alpha: pf32bit with alpha in the fourth byte, or palette indices one of which the file
// marks transparent (alpha 0, every other index 255).
class AlphaTally {
  public:
    // Whether rows of this layout carry alpha the tally reads.
    static bool Reads(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) noexcept;

    void Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) noexcept;
    bool Active() const noexcept { return bits_ != 0; }
    // Alpha of pixel x of a row in the layout's format (255 when the tally is not active).
    std::uint8_t At(const std::uint8_t* row, int x) const noexcept;
    // Counts pixels [from, to) of a row.
    void AddRow(const std::uint8_t* row, int from, int to) noexcept;
    void Add(std::uint8_t alpha) noexcept { ++counts_[alpha]; }

    const std::array<std::uint64_t, 256>& Counts() const noexcept { return counts_; }
    // Nothing when the tally is not active.
    std::optional<AlphaShare> Share() const noexcept;

  private:
    int bits_ = 0;  // 32 for pf32bit, else the index's bits; 0 when not active
    std::array<std::uint8_t, 256> indexAlpha_{};  // each palette index's alpha
    std::array<std::uint64_t, 256> counts_{};
};

}  // namespace hgm
