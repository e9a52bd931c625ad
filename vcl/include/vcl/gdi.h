#pragma once
// The device-context layer: memory device contexts, bitmaps, solid brushes and palettes behind
// opaque handles, with the block transfers that draw between them. Handles are checked: a null or
// unknown handle makes a call fail (false, 0 or null) rather than crash. Independent objects may
// be used from several threads at once.
#include <cstdint>

#include "vcl/color.h"
#include "vcl/palette.h"

namespace vcl {

struct GdiObject;      // a bitmap, brush or palette
struct DeviceContext;  // a memory device context
using HGDIOBJ = GdiObject*;
using HBITMAP = GdiObject*;
using HBRUSH = GdiObject*;
using HPALETTE = GdiObject*;
using HDC = DeviceContext*;

inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;
inline constexpr std::uint32_t PATCOPY = 0x00F00021;

// The records GetObject fills. Field names and order follow the BMP/DIB conventions.
struct BITMAP {
    std::int32_t bmType = 0;
    std::int32_t bmWidth = 0;
    std::int32_t bmHeight = 0;
    std::int32_t bmWidthBytes = 0;
    std::uint16_t bmPlanes = 0;
    std::uint16_t bmBitsPixel = 0;
    void* bmBits = nullptr;
};

struct BITMAPINFOHEADER {
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

// What GetObject gives for a brush: always a solid one.
inline constexpr std::uint32_t BS_SOLID = 0;
struct LOGBRUSH {
    std::uint32_t lbStyle = BS_SOLID;
    TColor lbColor = 0;
    std::uintptr_t lbHatch = 0;
};

inline constexpr std::uint32_t BI_RGB = 0;
inline constexpr std::uint32_t BI_BITFIELDS = 3;

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    std::uint32_t dsBitfields[3] = {0, 0, 0};
    void* dshSection = nullptr;
    std::uint32_t dsOffset = 0;
};

// A new memory device context whose bitmap format is that of `dc` (device format when null). It
// starts with a 1x1 stock bitmap and a white stock brush selected; stock objects are not counted.
HDC CreateCompatibleDC(HDC dc);
// A new width x height bitmap in the format of the bitmap selected into `dc` (its bit count,
// masks, palette and colours in use; device-dependent when that one is, or when `dc` is null).
// Its pixels start as 0. Null for a negative or too large size or an unknown `dc`.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBRUSH CreateSolidBrush(TColor color);
// Selects a bitmap or brush and returns the object of that kind it replaces (null on failure).
// A bitmap may be selected into several device contexts at once; palettes cannot be selected.
// Drawing into the stock bitmap does nothing.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Fills a rectangle of the selected bitmap with the selected brush (PATCOPY), clipped.
bool PatBlt(HDC dc, int x, int y, int width, int height, std::uint32_t rop);
// Copies pixels from `src` to `dst` unchanged when the formats agree, converted otherwise
// (SRCCOPY).
bool BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
            std::uint32_t rop);
// Releases a bitmap, brush or palette; fails for an object selected into a device context and
// for a TBitmap's own handle or palette. Deleting a stock object succeeds and does nothing.
bool DeleteObject(HGDIOBJ object);
// Releases a memory device context (its selected objects stay alive); fails for a canvas's own.
bool DeleteDC(HDC dc);
// Fills `buffer` with the object's record: a DIBSECTION (at most `size` bytes of it) for a
// device-independent bitmap, only the leading BITMAP for a device-dependent one, a LOGBRUSH for a
// brush, and the entry count (16 bits) for a palette. Returns the number of bytes written, 0 on
// failure; with a null buffer, the size of the whole record.
// The toolkit's choices in the bitmap records: bmType 0, bmPlanes 1, bmWidthBytes the padded row
// length, bmBits null (pixels are reached through TBitmap::ScanLine, which keeps copy-on-write),
// biHeight the height (positive), biCompression BI_BITFIELDS for pf16bit and pfCustom, else
// BI_RGB, dsBitfields the colour masks of the 16/32-bit formats.
int GetObject(HGDIOBJ object, int size, void* buffer);
// Copies entries start .. start+count-1 (as many as exist) and returns how many were copied.
unsigned GetPaletteEntries(HPALETTE palette, unsigned start, unsigned count,
                           TPaletteEntry* entries);

// Live objects of each kind; lets tests see a leak of a single brush. Stock objects and a
// canvas's own device context (which lives and dies with its bitmap) are not counted; a TBitmap's
// handle and its palette object count as one bitmap and one palette while the TBitmap lives.
struct TGdiObjectCounts {
    int DeviceContexts = 0;
    int Bitmaps = 0;
    int Brushes = 0;
    int Palettes = 0;
    friend constexpr bool operator==(const TGdiObjectCounts&, const TGdiObjectCounts&) = default;
};
TGdiObjectCounts GdiObjectCounts() noexcept;

// Objects created and the most alive at once, per kind, since the last ResetGdiObjectPeaks (or
// the start): shows, for instance, that a call made 255 brushes with at most one alive at a time.
struct TGdiObjectStats {
    TGdiObjectCounts Created;
    TGdiObjectCounts PeakLive;
};
TGdiObjectStats GdiObjectStats() noexcept;
// Clears the creation counts and sets the peaks to what is alive now.
void ResetGdiObjectPeaks() noexcept;

}  // namespace vcl
