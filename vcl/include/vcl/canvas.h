#pragma once
// TCanvas: drawing on a bitmap with a one-pixel pen and a solid brush. Rectangles exclude their
// right and bottom edges, a line includes its start pixel and excludes its end pixel, and drawing
// outside the bitmap is clipped. On palette and 15/16-bit bitmaps a colour is rendered as the
// nearest representable one.
#include "vcl/color.h"
#include "vcl/gdi.h"
#include "vcl/geometry.h"

namespace vcl {

class TBitmap;

struct TPen {
    TColor Color = clBlack;  // default pen: black, one pixel wide
};
struct TBrush {
    TColor Color = clWhite;  // default brush: solid white
};

class TCanvas {
  public:
    explicit TCanvas(TBitmap& bitmap);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen& Pen() noexcept { return pen_; }
    TBrush& Brush() noexcept { return brush_; }
    const TPen& Pen() const noexcept { return pen_; }
    const TBrush& Brush() const noexcept { return brush_; }

    void FillRect(const TRect& rect);  // brush, no outline; an inverted rectangle fills nothing
    // Pen outline along x1, x2-1, y1 and y2-1, brush inside. Corners given in either order are
    // sorted first; a rectangle of zero width or height draws nothing.
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }
    void MoveTo(int x, int y) noexcept;
    // Bresenham from the pen position: one pixel per step along the longer axis, the other
    // coordinate rounded half away from the start. Any coordinates are allowed; only the part
    // inside the bitmap costs time.
    void LineTo(int x, int y);
    TPoint PenPos() const noexcept { return penPos_; }
    // Copies the graphic's pixels, its top-left corner at (x, y): raw values when both store
    // alike (same format, masks and palette), else colour by colour, nearest where needed.
    // Drawing a bitmap onto itself reads the picture as it was before the call.
    void Draw(int x, int y, const TBitmap& graphic);
    // Single pixels; reading outside the bitmap gives 0xFFFFFFFF, writing there does nothing.
    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);

    // A device context with the canvas's bitmap selected, the same one for the canvas's lifetime;
    // created on first use and released with the canvas. It is not counted by GdiObjectCounts,
    // and DeleteDC refuses it.
    HDC Handle();

  private:
    TBitmap& bitmap_;
    TPen pen_;
    TBrush brush_;
    TPoint penPos_;
    HDC dc_ = nullptr;
};

}  // namespace vcl
