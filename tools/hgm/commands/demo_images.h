#pragma once
// Sample pictures for the demo: a photo-like landscape (smooth sky, hills, textured ground and
// grain, so that it has many distinct colours, like a photo) and a palette picture of 64 colours.
// Both are fully determined by their arguments.
#include <cstdint>

namespace vcl {
class TBitmap;
}

namespace hgm::cli {

// A pf24bit landscape of the given size.
void MakePhotoLikePicture(vcl::TBitmap& bitmap, int width, int height, std::uint32_t seed = 1);
// A 320x240 pf8bit picture of rings over a 64-colour hue wheel, declaring 64 colours in use.
void MakePalettePicture(vcl::TBitmap& bitmap);

}  // namespace hgm::cli
