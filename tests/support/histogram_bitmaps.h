#pragma once
// Small in-memory pictures and pixel probes shared by the gradient and histogram tests.
#include <cstdint>
#include <functional>
#include <utility>

#include "vcl/bitmap.h"
#include "vcl/canvas.h"
#include "vcl/color.h"
#include "vcl/pixel_format.h"

namespace histogram_test {

using ColourAt = std::function<vcl::TColor(int x, int y)>;

// A w x h pf24bit picture with colour(x, y) in every pixel, then converted to `format`.
inline void MakePicture(vcl::TBitmap& bmp, int w, int h, const ColourAt& colour,
                        vcl::TPixelFormat format = vcl::pf24bit) {
    bmp.SetPixelFormat(vcl::pf24bit);
    bmp.SetSize(w, h);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const vcl::TColor c = colour(x, y);
            row[3 * x] = vcl::GetBValue(c);
            row[3 * x + 1] = vcl::GetGValue(c);
            row[3 * x + 2] = vcl::GetRValue(c);
        }
    }
    if (format != vcl::pf24bit) bmp.SetPixelFormat(format);
}

// The colour of one pixel, read through a 24-bit copy so that the probe leaves the bitmap (and
// its device context) alone.
class PixelProbe {
  public:
    explicit PixelProbe(const vcl::TBitmap& bmp) {
        copy_.Assign(bmp);
        copy_.SetPixelFormat(vcl::pf24bit);
    }
    vcl::TColor operator()(int x, int y) const {
        const std::uint8_t* row = std::as_const(copy_).ScanLine(y);
        return vcl::RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
    int Width() const { return copy_.Width(); }
    int Height() const { return copy_.Height(); }

  private:
    vcl::TBitmap copy_;
};

}  // namespace histogram_test
