#pragma once
// HEVC pictures of HEIF files decoded by libde265 itself (the decoder libheif uses), so that its
// planes can be converted a row at a time instead of being copied into libheif and converted
// there whole. libde265 is loaded when first needed, as libheif is.
#include <cstdint>
#include <span>
#include <vector>

struct de265_image;

namespace vcl {

// A picture libde265 decoded, held with its decoder and given back with it.
class HevcPicture {
  public:
    HevcPicture() = default;
    ~HevcPicture();
    HevcPicture(const HevcPicture&) = delete;
    HevcPicture& operator=(const HevcPicture&) = delete;

    // Null until a picture is decoded.
    const de265_image* Get() const noexcept { return image_; }

    // The decoded planes and what the picture's own header says of its colours.
    const std::uint8_t* Plane(int channel, int& stride) const;
    int Width() const;
    int Height() const;
    int Bits() const;
    int Chroma() const;  // libde265's: 0 grey, 1 4:2:0, 2 4:2:2, 3 4:4:4
    int Matrix() const;
    int Primaries() const;
    int Transfer() const;
    bool FullRange() const;

  private:
    friend const char* DecodeHevcStill(const std::vector<std::span<const std::uint8_t>>& units,
                                       HevcPicture& picture);
    void* decoder_ = nullptr;
    const de265_image* image_ = nullptr;
};

// Whether libde265 can be loaded.
bool HaveLibde265() noexcept;
// The one picture of the units (parameter sets first) into `picture`; nullptr, or the reason
// there is none.
const char* DecodeHevcStill(const std::vector<std::span<const std::uint8_t>>& units,
                            HevcPicture& picture);

}  // namespace vcl
