#pragma once
// Thumbnail: a small picture of an image for the report, made from its rows one at a time, so it
// needs only its own few kilobytes whatever the image's size. Each thumbnail pixel is the mean of
// the block of image pixels it stands for (a box filter); images smaller than the bound keep
// their size.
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

    // Row y of the image, 3 bytes a pixel in the order blue, green, red. Rows may come in any
    // order; each is to come once.
    void AddRow(int y, const std::uint8_t* bgrRow);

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
};

}  // namespace hgm::cli
