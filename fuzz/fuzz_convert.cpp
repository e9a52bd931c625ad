// Pixel conversions and drawing on bitmaps of any format, size, masks, palette and content.
// Checks beside memory safety: pf24bit -> pf32bit -> pf24bit is exact, an Assign'd copy never
// changes when the original is drawn on, and every format converts to pf24bit.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_target.h"
#include "vcl/bitmap.h"
#include "vcl/canvas.h"
#include "vcl/exception.h"
#include "vcl/gdi.h"

namespace {

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint32_t Word() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
        return v;
    }
    // -127..126 near the bitmaps, and the two ends of int, where edges computed as x + 1 overflow.
    int Coordinate() {
        const int v = static_cast<std::int8_t>(Byte());
        if (v == INT8_MIN) return INT_MIN;
        if (v == INT8_MAX) return INT_MAX;
        return v;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

void SetFormat(vcl::TBitmap& b, Input& in) {
    const int choice = in.Byte() % vcl::kPixelFormatCount;
    if (choice == vcl::pfCustom) {
        const int bits = in.Byte() % 2 ? 32 : 16;
        const vcl::TBitFields masks{in.Word(), in.Word(), in.Word()};
        b.SetCustomFormat(bits, masks);  // may refuse with EInvalidGraphic
    } else {
        b.SetPixelFormat(static_cast<vcl::TPixelFormat>(choice));
    }
}

// The pixel bytes of every row, without the padding (which conversions need not keep).
std::vector<std::uint8_t> Rows(const vcl::TBitmap& b) {
    const std::size_t used =
        (static_cast<std::size_t>(b.Width()) * static_cast<std::size_t>(b.BitCount()) + 7) / 8;
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < b.Height(); ++y) {
        const std::uint8_t* row = b.ScanLine(y);
        bytes.insert(bytes.end(), row, row + used);
    }
    return bytes;
}

void Run(Input& in) {
    vcl::TBitmap b;
    SetFormat(b, in);
    std::vector<vcl::TPaletteEntry> palette(in.Byte() % 20);
    for (auto& e : palette) e = {in.Byte(), in.Byte(), in.Byte(), 0};
    b.SetPaletteEntries(palette);
    b.SetSize(in.Byte() % 40, in.Byte() % 12);
    for (int y = 0; y < b.Height(); ++y) {
        std::uint8_t* row = b.ScanLine(y);
        for (std::size_t i = 0; i < b.RowBytes(); ++i) row[i] = in.Byte();
    }

    vcl::TBitmap copy;
    copy.Assign(b);
    const std::vector<std::uint8_t> before = Rows(copy);

    vcl::TCanvas& c = b.Canvas();
    c.Pen().Color = in.Word();
    c.Brush().Color = in.Word();
    c.Rectangle(in.Coordinate(), in.Coordinate(), in.Coordinate(), in.Coordinate());
    c.MoveTo(in.Coordinate(), in.Coordinate());
    const int far = in.Coordinate();
    c.LineTo(far == INT_MIN || far == INT_MAX ? far : far * 1000, in.Coordinate());
    c.SetPixel(in.Coordinate(), in.Coordinate(), in.Word());
    c.Draw(in.Coordinate(), in.Coordinate(), copy);
    const vcl::HDC mem = vcl::CreateCompatibleDC(c.Handle());
    const vcl::HBITMAP work =
        vcl::CreateCompatibleBitmap(c.Handle(), in.Byte() % 50, in.Byte() % 10);
    const vcl::HGDIOBJ oldBitmap = vcl::SelectObject(mem, work);
    vcl::BitBlt(mem, in.Coordinate(), in.Coordinate(), in.Coordinate(), in.Coordinate(), c.Handle(),
                in.Coordinate(), in.Coordinate(), vcl::SRCCOPY);
    vcl::BitBlt(c.Handle(), in.Coordinate(), in.Coordinate(), in.Coordinate(), in.Coordinate(), mem,
                in.Coordinate(), in.Coordinate(), vcl::SRCCOPY);
    vcl::SelectObject(mem, oldBitmap);
    vcl::DeleteDC(mem);
    vcl::DeleteObject(work);
    if (Rows(copy) != before) std::abort();  // drawing on the original reached the copy

    try {
        SetFormat(b, in);
    } catch (const vcl::EInvalidGraphic&) {
    }
    b.SetPixelFormat(vcl::pf24bit);
    const std::vector<std::uint8_t> flat = Rows(b);
    b.SetPixelFormat(vcl::pf32bit);
    b.SetPixelFormat(vcl::pf24bit);
    if (Rows(b) != flat) std::abort();  // 24 -> 32 -> 24 must be exact
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    try {
        Run(in);
    } catch (const vcl::EInvalidGraphic&) {
        // refused masks: a clear refusal is the right answer
    }
    return 0;
}
