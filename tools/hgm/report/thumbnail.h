#pragma once
// Thumbnail: a small picture of an image for the report, made from its rows one at a time, so it
// needs only its own few kilobytes whatever the image's size. Each thumbnail pixel is the mean of
// the block of image pixels it stands for (a box filter); images smaller than the bound keep
// their size. A picture with alpha is drawn over a checkerboard of kCheckerSide squares, so that
// its transparent areas show as such rather than as the colour they happen to hold.
#include <cstdint>
#include <vector>

namespace vcl {
class TBitmap;
}

namespace hgm::cli {

class Thumbnail {
  public:
    // For an image of width x height pixels (both at least 1), at most maxSide on its long side.
    Thumbnail(int width, int height, int maxSide);

    // Row y of the image, 3 bytes a pixel in the order blue, green, red, and its alpha values
    // (a byte a pixel) for a picture with alpha: either every row comes with alpha or none does.
    // Rows may come in any order; each is to come once.
    void AddRow(int y, const std::uint8_t* bgrRow, const std::uint8_t* alpha = nullptr);

    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    // The thumbnail's pixels as 24-bit BGR rows, top to bottom.
    std::vector<std::uint8_t> BgrPixels() const;
    // Replaces `bitmap` with the thumbnail, as pf24bit.
    void CopyTo(vcl::TBitmap& bitmap) const;

  private:
    int sourceWidth_, sourceHeight_;
    int width_, height_;
    std::vector<std::uint64_t> sums_;    // blue, green, red per thumbnail pixel
    std::vector<std::uint64_t> counts_;  // image pixels added to each
    // With alpha: the alpha values' sum per thumbnail pixel, and sums_ holds colour times alpha.
    std::vector<std::uint64_t> alphaSums_;
};

// The checkerboard's squares, in thumbnail pixels, and their two greys.
inline constexpr int kCheckerSide = 8;
inline constexpr std::uint8_t kCheckerLight = 0xFF;
inline constexpr std::uint8_t kCheckerDark = 0xCC;

}  // namespace hgm::cli
