#include "hgm/gradation.h"

#include <cmath>

#include "hgm/color_bytes.h"
#include "vcl/canvas.h"
#include "vcl/gdi.h"
#include "vcl/geometry.h"

namespace hgm {
namespace {

// Owns a memory device context; DeleteDC on scope exit.
class MemoryDc {
  public:
    explicit MemoryDc(vcl::HDC dc) noexcept : dc_(dc) {}
    ~MemoryDc() {
        if (dc_ != nullptr) vcl::DeleteDC(dc_);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    vcl::HDC get() const noexcept { return dc_; }

  private:
    vcl::HDC dc_;
};

// Owns a bitmap or brush; DeleteObject on scope exit. Starts empty so that it can be declared
// before the device context it will be selected into, and so outlive that context.
class OwnedObject {
  public:
    OwnedObject() noexcept = default;
    explicit OwnedObject(vcl::HGDIOBJ object) noexcept : object_(object) {}
    ~OwnedObject() {
        if (object_ != nullptr) vcl::DeleteObject(object_);
    }
    OwnedObject(const OwnedObject&) = delete;
    OwnedObject& operator=(const OwnedObject&) = delete;
    void reset(vcl::HGDIOBJ object) noexcept { object_ = object; }
    vcl::HGDIOBJ get() const noexcept { return object_; }

  private:
    vcl::HGDIOBJ object_ = nullptr;
};

// Selects an object into a context and puts back the one it replaced on scope exit, so that a
// deleted object is never left selected.
class Selection {
  public:
    Selection(vcl::HDC dc, vcl::HGDIOBJ object) : dc_(dc), old_(vcl::SelectObject(dc, object)) {}
    ~Selection() {
        if (old_ != nullptr) vcl::SelectObject(dc_, old_);
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

  private:
    vcl::HDC dc_;
    vcl::HGDIOBJ old_;
};

// Start of band i along an edge of `size` pixels; band 255 is the far edge itself.
int BandStart(int size, int band) noexcept {
    if (band >= 255) return size;
    return static_cast<int>((size / 255.0) * band);
}

}  // namespace

void MakeGradation(vcl::TBitmap& Bmp, vcl::TColor StartColor, vcl::TColor EndColor,
                   TNewGradStyle Style) {
    TColorBytes start;
    TColorBytes end;
    SplitColor(StartColor, start);
    SplitColor(EndColor, end);
    // Levels are carried by repeated subtraction, never recomputed from the band index, so band
    // colours land where the running sums land (red 0 -> 100 gives 19 at band 51, not 20).
    const double stepRed = (static_cast<int>(start.Red) - static_cast<int>(end.Red)) / 255.0;
    const double stepGreen = (static_cast<int>(start.Green) - static_cast<int>(end.Green)) / 255.0;
    const double stepBlue = (static_cast<int>(start.Blue) - static_cast<int>(end.Blue)) / 255.0;
    double red = start.Red;
    double green = start.Green;
    double blue = start.Blue;

    const int width = Bmp.Width();
    const int height = Bmp.Height();
    vcl::TCanvas& canvas = Bmp.Canvas();
    canvas.FillRect(vcl::Rect(0, 0, width, height));
    const vcl::HDC target = canvas.Handle();

    // Declared in reverse of the release order: old bitmap back, context deleted, bitmap deleted.
    OwnedObject surface;
    const MemoryDc memory(vcl::CreateCompatibleDC(target));
    surface.reset(vcl::CreateCompatibleBitmap(target, width, height));
    const Selection surfaceSelection(memory.get(), surface.get());

    for (int band = 0; band < 255; ++band) {
        const vcl::TColor color = vcl::RGB(static_cast<unsigned>(std::trunc(red)),
                                           static_cast<unsigned>(std::trunc(green)),
                                           static_cast<unsigned>(std::trunc(blue)));
        const OwnedObject brush(vcl::CreateSolidBrush(color));
        const Selection brushSelection(memory.get(), brush.get());
        if (Style == gsVertical) {
            const int x = BandStart(width, band);
            vcl::PatBlt(memory.get(), x, 0, BandStart(width, band + 1) - x, height, vcl::PATCOPY);
        } else if (Style == gsHorizontal) {
            const int y = BandStart(height, band);
            vcl::PatBlt(memory.get(), 0, y, width, BandStart(height, band + 1) - y, vcl::PATCOPY);
        }
        red -= stepRed;
        green -= stepGreen;
        blue -= stepBlue;
        // The old brush goes back before the band brush is deleted (reverse declaration order).
    }

    vcl::BitBlt(target, 0, 0, width, height, memory.get(), 0, 0, vcl::SRCCOPY);
}

}  // namespace hgm
