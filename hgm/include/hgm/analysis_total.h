#pragma once
// AnalysisTotal: what many pictures hold together, summed from their analyses in any order (on
// any number of threads, each adding to a total of its own, merged at the end): the level counts
// of every pixel of every picture, exact in 64 bits, and their statistics; and ColorUnion, the
// distinct colours of all of them together.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "hgm/picture_analysis.h"

namespace hgm {

class AnalysisTotal {
  public:
    // The further channels the analyses were asked for (options.channels), in their order.
    explicit AnalysisTotal(std::vector<ColorChannel> channels = {});

    // An analysis with the counts (options.counts) and the same further channels.
    void Add(const PictureAnalysis& analysis);
    void Merge(const AnalysisTotal& other);

    std::uint64_t Files() const noexcept { return files_; }
    std::uint64_t Pixels() const noexcept { return pixels_; }
    std::uint64_t Achromatic() const noexcept { return achromatic_; }
    // Red, green, blue and bright, then the further channels, each with its statistics (hue's
    // mean the circular one).
    std::vector<PictureAnalysis::ChannelCounts> Channels() const;

  private:
    std::uint64_t files_ = 0;
    std::uint64_t pixels_ = 0;
    std::uint64_t achromatic_ = 0;
    std::vector<ColorChannel> channels_;
    std::vector<std::vector<std::uint64_t>> counts_;  // the four, then the further ones
};

// A level's value on the 0..1 scale: the top level is 1 (255; a full turn, 360, for hue).
double UnitScale(ColorChannel channel) noexcept;

// The set of every 24-bit colour the pictures hold: 2 MiB whatever their number. Filled from the
// analyses' bands (options.onBand) on any number of threads at once.
class ColorUnion {
  public:
    ColorUnion();

    void Add(const BgrBand& band) noexcept;
    void Merge(const ColorUnion& other) noexcept;
    // Once every picture is in (the threads that added have been joined).
    std::uint64_t Count() const noexcept;

    // The set as kWords words of 64 colours each (colour c is bit c % 64 of word c / 64), for a
    // union made in parts elsewhere (on other machines) to be merged by OR.
    static constexpr std::size_t kWords = (std::size_t{1} << 24) / 64;
    void CopyWords(std::uint64_t* out) const noexcept;

  private:
    std::unique_ptr<std::atomic<std::uint64_t>[]> words_;
};

}  // namespace hgm
