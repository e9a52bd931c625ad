#pragma once
// What the device-context layer's handles point at, and the calls TBitmap and TCanvas use to tie
// their own objects into the handle table.
#include <memory>

#include "graphics/bitmap_image.h"
#include "vcl/gdi.h"

namespace vcl {

enum class GdiKind { Bitmap, Brush, Palette };

struct GdiObject {
    GdiKind Kind = GdiKind::Bitmap;
    bool Stock = false;
    bool OwnedByBitmap = false;             // a TBitmap's handle or palette, freed with it
    BitmapImage* Image = nullptr;           // bitmaps and palettes: the store they show
    std::unique_ptr<BitmapImage> OwnImage;  // bitmaps made by CreateCompatibleBitmap
    TColor Color = 0;                       // brushes
    int Selections = 0;                     // device contexts that have it selected
};

struct DeviceContext {
    GdiObject* Bitmap = nullptr;
    GdiObject* Brush = nullptr;
    bool OwnedByCanvas = false;
};

// Enters a TBitmap's handle and palette object (counted while the TBitmap lives) and stores them
// in the image; releasing them first hands any device context that holds the bitmap its stock one.
void RegisterBitmapObjects(BitmapImage& image);
void ReleaseBitmapObjects(BitmapImage& image) noexcept;

// A canvas's device context, with the bitmap selected. It is not counted among the live objects:
// it lives and dies with its canvas, and only the canvas may delete it.
HDC CreateCanvasDC(HBITMAP bitmap);
void DeleteCanvasDC(HDC dc) noexcept;

}  // namespace vcl
