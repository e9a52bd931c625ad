#pragma once
// PictureRegion: the part of a picture an analysis counts, a rectangle (crop), a mask, or both
// (the mask's pixels within the rectangle). Counting a region gives the numbers the whole
// analysis would give for a picture of just those pixels; the record keeps the picture's own
// width and height, and `pixels` is the number counted.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vcl/image_limits.h"

namespace hgm {
namespace detail {
class AlphaMaskSink;
}

struct CropRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const CropRect&, const CropRect&) = default;
};

// "WxH+X+Y" (X and Y may be left out: "WxH" is the top left corner), or nothing when the text
// is not of that form or a number is out of range.
std::optional<CropRect> ParseCropRect(const std::string& text);
std::string CropRectText(const CropRect& crop);

// Which pixels of a picture a mask selects: one bit a pixel.
class RegionMask {
  public:
    // A mask picture: a pixel is selected where it is not black or, for a picture with alpha,
    // where its alpha is not 0. Raises as a picture that cannot be read does ("FILE: reason").
    static RegionMask FromFile(const std::string& path, const vcl::TImageLimits& limits = {});
    // `selected` holds width * height values in rows, non-zero for a selected pixel.
    static RegionMask FromValues(const std::uint8_t* selected, int width, int height,
                                 std::ptrdiff_t rowStride, std::ptrdiff_t pixelStride = 1);

    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    bool At(int x, int y) const noexcept {
        const std::uint64_t i = static_cast<std::uint64_t>(y) * static_cast<std::uint64_t>(width_) +
                                static_cast<std::uint64_t>(x);
        return (bits_[i >> 6] >> (i & 63)) & 1U;
    }
    // The selected pixels within `crop`.
    std::uint64_t Count(const CropRect& crop) const noexcept;
    const std::string& Name() const noexcept { return name_; }

  private:
    RegionMask(int width, int height);
    void Set(int x, int y) noexcept {
        const std::uint64_t i = static_cast<std::uint64_t>(y) * static_cast<std::uint64_t>(width_) +
                                static_cast<std::uint64_t>(x);
        bits_[i >> 6] |= std::uint64_t{1} << (i & 63);
    }
    friend class MaskSink;
    friend class detail::AlphaMaskSink;

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint64_t> bits_;
    std::string name_;  // the file it was read from, if any
};

struct PictureRegion {
    std::optional<CropRect> crop;
    std::shared_ptr<const RegionMask> mask;
};

}  // namespace hgm
