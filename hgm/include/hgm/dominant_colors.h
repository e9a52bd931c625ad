#pragma once
// Dominant colours: K colours that stand for a picture, each with the pixels it stands for.
//
// The method: the pixels are gathered into 32768 bins of 5 bits a channel, each keeping its pixel
// count and the exact sum of its colours (a bin of one colour keeps that colour exactly). The
// bins' mean colours, weighted by their pixels, are clustered in CIELAB (D65, sRGB primaries) by
// k-means, seeded by k-means++ from a fixed seed, the heaviest bin first. Each cluster's colour is
// its centre taken back to sRGB. Everything runs in one order on one thread, so the same picture
// gives the same answer on every machine and at every thread count.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace hgm {

struct DominantColor {
    std::uint32_t color = 0;  // 0xRRGGBB
    std::uint64_t pixels = 0;
    double share = 0.0;  // pixels over all pixels, 0 to 1

    friend bool operator==(const DominantColor&, const DominantColor&) = default;
};

// Gathers pixels for FindDominantColors: about 1 MiB whatever the picture's size.
class DominantColorBins {
  public:
    static constexpr int kBits = 5;
    static constexpr std::size_t kBins = std::size_t{1} << (3 * kBits);

    DominantColorBins();

    // `count` pixels of BGR888 (blue, green, red) starting at `bgr`.
    void AddBgr(const std::uint8_t* bgr, std::size_t count) noexcept;
    // `count` pixels of colour 0xRRGGBB.
    void AddColor(std::uint32_t rgb, std::uint64_t count) noexcept;
    // The pixels of another set of bins (for pictures counted in parts).
    void Merge(const DominantColorBins& other) noexcept;

    std::uint64_t Pixels() const noexcept { return pixels_; }

    struct Bin {
        std::uint64_t count = 0;
        std::array<std::uint64_t, 3> sum{};  // red, green, blue
        std::uint32_t first = 0;             // the first colour added
        bool mixed = false;                  // holds more than one colour
    };
    const Bin& At(std::size_t index) const noexcept { return bins_[index]; }

  private:
    void Add(std::uint32_t rgb, std::uint64_t count) noexcept;

    std::unique_ptr<Bin[]> bins_;
    std::uint64_t pixels_ = 0;
};

// At most `k` colours (fewer when the picture has fewer), by pixels descending, ties by colour
// ascending. Raises std::invalid_argument unless 1 <= k <= 256.
std::vector<DominantColor> FindDominantColors(const DominantColorBins& bins, int k);

// The CIELAB coordinates (L*, a*, b*) of an sRGB colour 0xRRGGBB under D65.
std::array<double, 3> SrgbToLab(std::uint32_t rgb) noexcept;
// The sRGB colour 0xRRGGBB nearest a CIELAB colour (each channel rounded and clamped).
std::uint32_t LabToSrgb(const std::array<double, 3>& lab) noexcept;

}  // namespace hgm
