#pragma once
// GetBMPInfo: four texts describing a bitmap and a swatch sheet of its palette.
#include <string>

#include "vcl/bitmap.h"

namespace hgm {

// Bmp and PaletteBmp may be the same object: the sheet is resized before Bmp is described.
void GetBMPInfo(const vcl::TBitmap& Bmp, vcl::TBitmap& PaletteBmp, std::string& PaletteText,
                std::string& PixelText, std::string& ByteText, std::string& BitText);

}  // namespace hgm
