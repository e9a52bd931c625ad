// The device-context layer: handle checks, live counts, selection, transfers and descriptions.
#include "vcl/gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bitmap_fixtures.h"
#include "vcl/bitmap.h"
#include "vcl/canvas.h"

namespace {

using vcl::RGB;
using vcl::TBitmap;
using vcl::TColor;
using vcl::TGdiObjectCounts;

// Subtracts a snapshot kind by kind, so the expected numbers hold whatever objects were alive
// before the test began. The order is contexts, bitmaps, brushes, palettes, and the braced counts
// in the tests follow it.
TGdiObjectCounts Delta(const TGdiObjectCounts& before) {
    const TGdiObjectCounts now = vcl::GdiObjectCounts();
    return {now.DeviceContexts - before.DeviceContexts, now.Bitmaps - before.Bitmaps,
            now.Brushes - before.Brushes, now.Palettes - before.Palettes};
}

// A handle that the table never gave out; only compared, never dereferenced.
int unknownObject;
const auto kBogus = reinterpret_cast<vcl::HGDIOBJ>(&unknownObject);
const auto kBogusDc = reinterpret_cast<vcl::HDC>(&unknownObject);

TEST(Gdi, BadHandlesFailWithoutCrashing) {
    TBitmap b;
    fixtures::Paint24(b, 2, 2, [](int, int) { return 0u; });
    // A working context stands on the other side of each BitBlt in the loop, so a false result can
    // be put down to the bad handle.
    const vcl::HDC good = b.Canvas().Handle();
    vcl::TPaletteEntry entry;
    vcl::DIBSECTION ds;
    for (const vcl::HDC dc : {static_cast<vcl::HDC>(nullptr), kBogusDc}) {
        EXPECT_EQ(vcl::SelectObject(dc, b.Handle()), nullptr);
        EXPECT_FALSE(vcl::PatBlt(dc, 0, 0, 1, 1, vcl::PATCOPY));
        EXPECT_FALSE(vcl::BitBlt(dc, 0, 0, 1, 1, good, 0, 0, vcl::SRCCOPY));
        EXPECT_FALSE(vcl::BitBlt(good, 0, 0, 1, 1, dc, 0, 0, vcl::SRCCOPY));
        EXPECT_FALSE(vcl::DeleteDC(dc));
    }
    // Null is left out here because CreateCompatibleDC(nullptr) is a valid call that gives a
    // context, as the next test relies on.
    EXPECT_EQ(vcl::CreateCompatibleDC(kBogusDc), nullptr);
    EXPECT_EQ(vcl::CreateCompatibleBitmap(kBogusDc, 2, 2), nullptr);
    for (const vcl::HGDIOBJ object : {static_cast<vcl::HGDIOBJ>(nullptr), kBogus}) {
        EXPECT_EQ(vcl::SelectObject(good, object), nullptr);
        EXPECT_FALSE(vcl::DeleteObject(object));
        EXPECT_EQ(vcl::GetObject(object, sizeof ds, &ds), 0);
        EXPECT_EQ(vcl::GetPaletteEntries(object, 0, 1, &entry), 0u);
    }
    // A kind that cannot be used for the call.
    EXPECT_EQ(vcl::GetPaletteEntries(b.Handle(), 0, 1, &entry), 0u);
    // The palette handle is real and live, so this refusal depends on the kind of object and not
    // on a failed handle lookup.
    TBitmap paletted;
    paletted.SetPixelFormat(vcl::pf8bit);
    EXPECT_EQ(vcl::SelectObject(good, paletted.Palette()), nullptr);
    // Operations the layer does not have.
    EXPECT_FALSE(vcl::PatBlt(good, 0, 0, 1, 1, vcl::SRCCOPY));
    // Both contexts are valid, so the operation alone is refused. PATCOPY uses no source, and
    // BitBlt rejects it just as PatBlt rejects SRCCOPY.
    EXPECT_FALSE(vcl::BitBlt(good, 0, 0, 1, 1, good, 0, 0, vcl::PATCOPY));
    EXPECT_EQ(vcl::CreateCompatibleBitmap(good, -1, 2), nullptr);
    // Both sides are positive and fit in an int, but the image would hold 2^60 pixels. The call
    // has to answer null for a size like that, not overflow or throw.
    EXPECT_EQ(vcl::CreateCompatibleBitmap(good, 1 << 30, 1 << 30), nullptr);
}

TEST(Gdi, LiveCountsFollowCreateAndDelete) {
    const TGdiObjectCounts before = vcl::GdiObjectCounts();
    const vcl::HDC dc = vcl::CreateCompatibleDC(nullptr);
    const vcl::HBRUSH brush = vcl::CreateSolidBrush(vcl::clRed);
    const vcl::HBITMAP bitmap = vcl::CreateCompatibleBitmap(dc, 3, 3);
    ASSERT_NE(dc, nullptr);
    ASSERT_NE(brush, nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(Delta(before), (TGdiObjectCounts{1, 1, 1, 0}));
    {
        TBitmap own;  // its handle and palette object count while it lives
        // Asking for the canvas handle does not raise the context count, which stays at 1 below.
        // The bitmap count goes from 1 to 2 and the palette count from 0 to 1.
        own.Canvas().Handle();
        EXPECT_EQ(Delta(before), (TGdiObjectCounts{1, 2, 1, 1}));
    }
    EXPECT_TRUE(vcl::DeleteObject(brush));
    EXPECT_EQ(Delta(before), (TGdiObjectCounts{1, 1, 0, 0}));
    // Nothing is created between the two deletes, so the old handle value cannot have been given
    // to a new object in the meantime.
    EXPECT_FALSE(vcl::DeleteObject(brush));  // already gone
    EXPECT_TRUE(vcl::DeleteObject(bitmap));
    EXPECT_TRUE(vcl::DeleteDC(dc));
    EXPECT_FALSE(vcl::DeleteDC(dc));
    EXPECT_EQ(vcl::GdiObjectCounts(), before);
}

TEST(Gdi, SelectObjectReturnsWhatItReplaced) {
    const TGdiObjectCounts before = vcl::GdiObjectCounts();
    const vcl::HDC dc = vcl::CreateCompatibleDC(nullptr);
    const vcl::HBITMAP bitmap = vcl::CreateCompatibleBitmap(dc, 2, 2);
    const vcl::HBRUSH brush = vcl::CreateSolidBrush(vcl::clBlue);
    // A new context holds stock objects, which are not counted.
    const vcl::HGDIOBJ stockBitmap = vcl::SelectObject(dc, bitmap);
    // The kind of the object decides which selection is replaced: the brush displaces the stock
    // brush and leaves the bitmap selected just before it in place.
    const vcl::HGDIOBJ stockBrush = vcl::SelectObject(dc, brush);
    ASSERT_NE(stockBitmap, nullptr);
    ASSERT_NE(stockBrush, nullptr);
    EXPECT_NE(stockBitmap, bitmap);
    EXPECT_EQ(Delta(before), (TGdiObjectCounts{1, 1, 1, 0}));
    EXPECT_EQ(vcl::SelectObject(dc, bitmap), bitmap);  // re-selecting gives itself
    // Selected objects cannot be deleted.
    EXPECT_FALSE(vcl::DeleteObject(bitmap));
    EXPECT_FALSE(vcl::DeleteObject(brush));
    // Each call hands back the object it displaces, which also shows that the refused deletes
    // above left both objects alive and selected. Once the stock objects are back, the bitmap can
    // be deleted.
    EXPECT_EQ(vcl::SelectObject(dc, stockBitmap), bitmap);
    EXPECT_EQ(vcl::SelectObject(dc, stockBrush), brush);
    EXPECT_TRUE(vcl::DeleteObject(bitmap));
    EXPECT_TRUE(vcl::DeleteObject(stockBrush));  // stock objects: a harmless no-op
    // The delete above reported success but left the stock brush usable, so it can still be
    // selected.
    EXPECT_NE(vcl::SelectObject(dc, stockBrush), nullptr);
    // Deleting the context releases its selection.
    vcl::SelectObject(dc, brush);
    EXPECT_TRUE(vcl::DeleteDC(dc));
    // The same call was refused while the brush was selected. It succeeds now because the context
    // that held the brush is gone, so this order matters.
    EXPECT_TRUE(vcl::DeleteObject(brush));
    EXPECT_EQ(vcl::GdiObjectCounts(), before);
}

TEST(Gdi, ABitmapsOwnObjectsCannotBeDeleted) {
    TBitmap b;
    b.SetPixelFormat(vcl::pf8bit);
    // The TBitmap keeps ownership of the handles it gives out, so a caller's delete has to fail
    // even though neither object is selected by this test.
    EXPECT_FALSE(vcl::DeleteObject(b.Handle()));
    EXPECT_FALSE(vcl::DeleteObject(b.Palette()));
    // With a null buffer GetObject answers the size it would need. A nonzero answer shows that the
    // handle still works after the refused delete.
    EXPECT_NE(vcl::GetObject(b.Handle(), 0, nullptr), 0);
}

TEST(Gdi, ABitmapDestroyedWhileSelectedLeavesTheContextUsable) {
    const vcl::HDC dc = vcl::CreateCompatibleDC(nullptr);
    auto b = std::make_unique<TBitmap>();
    b->SetSize(2, 2);
    const vcl::HGDIOBJ stock = vcl::SelectObject(dc, b->Handle());
    // Destroying the owner takes its bitmap away from under the context, which must fall back to
    // the stock bitmap and not keep a dangling selection.
    b.reset();
    EXPECT_TRUE(vcl::PatBlt(dc, 0, 0, 2, 2, vcl::PATCOPY));  // into the stock bitmap: nothing
    // The replaced object is the stock bitmap itself, not the destroyed handle, which proves that
    // the fallback has already happened.
    EXPECT_EQ(vcl::SelectObject(dc, stock), stock);
    EXPECT_TRUE(vcl::DeleteDC(dc));
}

// One row per pixel format, shared by the description test and the compatible-bitmap test. The
// bits are those stored per pixel, so 15 bit has 16, and colorsUsed is 2 to the power of bits for
// paletted formats and 0 for the rest.
struct FormatCase {
    const char* name;
    vcl::TPixelFormat format;
    int bits;
    std::uint32_t colorsUsed;
};
const FormatCase kFormats[] = {
    {"device", vcl::pfDevice, 24, 0}, {"1 bit", vcl::pf1bit, 1, 2},
    {"4 bit", vcl::pf4bit, 4, 16},    {"8 bit", vcl::pf8bit, 8, 256},
    {"15 bit", vcl::pf15bit, 16, 0},  {"16 bit", vcl::pf16bit, 16, 0},
    {"24 bit", vcl::pf24bit, 24, 0},  {"32 bit", vcl::pf32bit, 32, 0},
};

TEST(Gdi, GetObjectDescribesDeviceIndependentBitmapsOnly) {
    for (const FormatCase& row : kFormats) {
        SCOPED_TRACE(row.name);
        TBitmap b;
        b.SetPixelFormat(row.format);
        b.SetSize(5, 3);
        vcl::DIBSECTION ds;
        // The fill pattern makes it visible which fields GetObject wrote and which it left alone.
        std::memset(static_cast<void*>(&ds), 0xEE, sizeof ds);
        const int written = vcl::GetObject(b.Handle(), sizeof ds, &ds);
        EXPECT_EQ(ds.dsBm.bmWidth, 5);
        EXPECT_EQ(ds.dsBm.bmHeight, 3);
        EXPECT_EQ(ds.dsBm.bmBitsPixel, row.bits);
        EXPECT_EQ(ds.dsBm.bmWidthBytes, static_cast<std::int32_t>(b.RowBytes()));
        if (row.format == vcl::pfDevice) {
            // Only the leading BITMAP: the rest of the buffer is untouched.
            EXPECT_EQ(written, static_cast<int>(sizeof(vcl::BITMAP)));
            // This 16-bit field lies beyond the BITMAP, so it still holds two of the 0xEE fill
            // bytes.
            EXPECT_EQ(ds.dsBmih.biBitCount, 0xEEEE);
            continue;
        }
        EXPECT_EQ(written, static_cast<int>(sizeof ds));
        EXPECT_EQ(ds.dsBmih.biSize, 40u);
        EXPECT_EQ(ds.dsBmih.biBitCount, row.bits);
        EXPECT_EQ(ds.dsBmih.biClrUsed, row.colorsUsed);
        // Both 15 and 16 bit report 16 bits per pixel, so the compression tells them apart: BI_RGB
        // at that depth means five bits per channel, while other layouts must spell out their
        // masks.
        EXPECT_EQ(ds.dsBmih.biCompression,
                  row.format == vcl::pf16bit ? vcl::BI_BITFIELDS : vcl::BI_RGB);
        EXPECT_EQ(ds.dsBitfields[0], b.BitFields().Red);
    }
}

TEST(Gdi, GetObjectRespectsTheBufferSize) {
    TBitmap b;
    b.SetPixelFormat(vcl::pf8bit);
    // A count other than the 256 that the format can hold shows that the description reports the
    // colours in use, not the capacity.
    b.SetColorsUsed(17);
    // With 8-byte pointers, 84 is 32 bytes of BITMAP, 40 of header and 12 for three masks. The
    // size 20 ends inside the BITMAP and 1 inside its first field, so a description may be cut
    // anywhere.
    const int sizes[] = {84, 20, 1, 0};  // 84: up to and including the colour masks
    for (const int size : sizes) {
        // Eight bytes more than the full structure, so a write past its end would be seen as well
        // as one past the requested size.
        std::vector<std::uint8_t> buffer(sizeof(vcl::DIBSECTION) + 8, 0xEE);
        EXPECT_EQ(vcl::GetObject(b.Handle(), size, buffer.data()), size);
        for (std::size_t i = static_cast<std::size_t>(size); i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xEE) << "byte " << i << " written with size " << size;
        if (size == 84) {
            // The remaining fields of this structure stay unset, so only those within the first 84
            // bytes may be read.
            vcl::DIBSECTION ds;
            std::memcpy(static_cast<void*>(&ds), buffer.data(), 84);
            EXPECT_EQ(ds.dsBmih.biClrUsed, 17u);
            EXPECT_EQ(ds.dsBmih.biBitCount, 8);
        }
    }
    // A null buffer turns the call into a size query. In the loop, size 0 with a real buffer gave
    // 0 instead.
    EXPECT_EQ(vcl::GetObject(b.Handle(), 0, nullptr), static_cast<int>(sizeof(vcl::DIBSECTION)));
    const vcl::HBRUSH brush = vcl::CreateSolidBrush(RGB(1, 2, 3));
    vcl::LOGBRUSH lb;
    EXPECT_EQ(vcl::GetObject(brush, sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbColor, RGB(1, 2, 3));
    vcl::DeleteObject(brush);
}

TEST(Gdi, GetPaletteEntries) {
    TBitmap b;
    EXPECT_EQ(b.Palette(), nullptr);
    b.SetPixelFormat(vcl::pf4bit);
    const std::vector<vcl::TPaletteEntry> palette = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    b.SetPaletteEntries(palette);
    struct Row {
        unsigned start, count, copied;
    };
    // The palette has three entries, so starting at 1 and asking for 256 copies entries 1 and 2. A
    // start of 3 or 9 is at or past the end and copies nothing.
    for (const Row& row :
         {Row{0, 3, 3}, Row{1, 256, 2}, Row{3, 1, 0}, Row{0, 0, 0}, Row{9, 9, 0}}) {
        std::vector<vcl::TPaletteEntry> out(256, vcl::TPaletteEntry{0xEE, 0xEE, 0xEE, 0xEE});
        EXPECT_EQ(vcl::GetPaletteEntries(b.Palette(), row.start, row.count, out.data()),
                  row.copied);
        for (unsigned i = 0; i < row.copied; ++i) EXPECT_EQ(out[i], palette[row.start + i]);
        // The source entries all have flags of 0, so an entry copied too many would replace the
        // 0xEE here.
        EXPECT_EQ(out[row.copied].peFlags, 0xEE);
    }
    // A null buffer asks for the number of entries. The answer is the three that were set, not the
    // 16 that pf4bit has room for.
    EXPECT_EQ(vcl::GetPaletteEntries(b.Palette(), 0, 0, nullptr), 3u);
    b.SetPixelFormat(vcl::pf24bit);
    EXPECT_EQ(b.Palette(), nullptr);
}

TEST(Gdi, CompatibleBitmapsTakeTheSelectedBitmapsFormat) {
    for (const FormatCase& row : kFormats) {
        SCOPED_TRACE(row.name);
        TBitmap target;
        target.SetPixelFormat(row.format);
        target.SetSize(4, 4);
        const vcl::HDC targetDc = target.Canvas().Handle();
        const vcl::HDC mem = vcl::CreateCompatibleDC(targetDc);
        // The format comes from the bitmap selected in targetDc, while the size comes from the
        // arguments, hence 3 x 2 and not 4 x 4.
        const vcl::HBITMAP work = vcl::CreateCompatibleBitmap(targetDc, 3, 2);
        ASSERT_NE(work, nullptr);
        vcl::DIBSECTION ds;
        const int written = vcl::GetObject(work, sizeof ds, &ds);
        EXPECT_EQ(ds.dsBm.bmWidth, 3);
        EXPECT_EQ(ds.dsBm.bmHeight, 2);
        EXPECT_EQ(ds.dsBm.bmBitsPixel, row.bits);
        EXPECT_EQ(written, row.format == vcl::pfDevice ? static_cast<int>(sizeof(vcl::BITMAP))
                                                       : static_cast<int>(sizeof ds));
        // A memory context starts with the stock bitmap: its compatible bitmaps are device ones.
        const vcl::HBITMAP fromMem = vcl::CreateCompatibleBitmap(mem, 1, 1);
        EXPECT_EQ(vcl::GetObject(fromMem, sizeof ds, &ds), static_cast<int>(sizeof(vcl::BITMAP)));
        vcl::DeleteObject(fromMem);
        // Neither new bitmap was ever selected into a context, so both can be deleted while mem is
        // still alive.
        vcl::DeleteObject(work);
        vcl::DeleteDC(mem);
    }
}

TEST(Gdi, PaletteWorkingBitmapKeepsThePalette) {
    // A pf8bit target with its own palette: bands drawn on a compatible bitmap come back exact.
    TBitmap target;
    target.SetPixelFormat(vcl::pf8bit);
    const std::vector<vcl::TPaletteEntry> palette = {{0, 0, 0, 0}, {10, 200, 30, 0}};
    target.SetPaletteEntries(palette);
    target.SetSize(4, 1);
    const vcl::HDC targetDc = target.Canvas().Handle();
    const vcl::HDC mem = vcl::CreateCompatibleDC(targetDc);
    const vcl::HBITMAP work = vcl::CreateCompatibleBitmap(targetDc, 4, 1);
    const vcl::HGDIOBJ oldBitmap = vcl::SelectObject(mem, work);
    // This colour is not in the palette. Its squared distance to entry 1 is 4 + 4 + 9 = 17,
    // against 40437 to black, so the nearest match is index 1.
    const vcl::HBRUSH brush = vcl::CreateSolidBrush(RGB(12, 198, 33));
    const vcl::HGDIOBJ oldBrush = vcl::SelectObject(mem, brush);
    // Fills pixels 1 and 2 and leaves 0 and 3 at index 0, which gives the 0, 1, 1, 0 expected
    // after the copy.
    EXPECT_TRUE(vcl::PatBlt(mem, 1, 0, 2, 1, vcl::PATCOPY));
    EXPECT_TRUE(vcl::BitBlt(targetDc, 0, 0, 4, 1, mem, 0, 0, vcl::SRCCOPY));
    const std::uint8_t* row = std::as_const(target).ScanLine(0);
    EXPECT_EQ(std::vector<std::uint8_t>(row, row + 4), (std::vector<std::uint8_t>{0, 1, 1, 0}));
    // The old objects go back first, because a brush that is still selected cannot be deleted.
    vcl::SelectObject(mem, oldBrush);
    vcl::SelectObject(mem, oldBitmap);
    vcl::DeleteObject(brush);
    vcl::DeleteDC(mem);
    vcl::DeleteObject(work);
}

// A 4 x 3 pf24bit bitmap whose pixel (x, y) is RGB(x, y, 9), behind a canvas DC.
void Numbered(TBitmap& b) {
    // A copied pixel carries its own coordinates, so its colour tells where it came from. The blue
    // of 9 keeps it distinct from white.
    fixtures::Paint24(b, 4, 3, [](int x, int y) {
        return RGB(static_cast<unsigned>(x), static_cast<unsigned>(y), 9);
    });
}

TEST(Gdi, PatBltFillsClippedWithTheSelectedBrush) {
    struct Row {
        int x, y, w, h;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {1, 1, 2, 1, {"....", ".##.", "...."}},
        {-5, -5, 7, 6, {"##..", "....", "...."}},
        {3, 2, 100, 100, {"....", "....", "...#"}},
        {3, 2, -2, -1, {"....", ".##.", "...."}},  // negative extents reach back
        {0, 0, 0, 3, {"....", "....", "...."}},
    };
    for (const Row& row : rows) {
        // A new bitmap per row keeps one fill from showing up in the next picture.
        TBitmap b;
        Numbered(b);
        const vcl::HDC dc = b.Canvas().Handle();
        const vcl::HBRUSH brush = vcl::CreateSolidBrush(vcl::clWhite);
        const vcl::HGDIOBJ old = vcl::SelectObject(dc, brush);
        EXPECT_TRUE(vcl::PatBlt(dc, row.x, row.y, row.w, row.h, vcl::PATCOPY));
        vcl::SelectObject(dc, old);
        vcl::DeleteObject(brush);
        std::vector<std::string> picture;
        for (int y = 0; y < 3; ++y) {
            std::string line;
            for (int x = 0; x < 4; ++x)
                line += fixtures::Pixel24(b, x, y) == vcl::clWhite ? '#' : '.';
            picture.push_back(line);
        }
        EXPECT_EQ(picture, row.expected) << row.x << "," << row.y << " " << row.w << "x" << row.h;
    }
}

TEST(Gdi, BitBltCopiesClippedOnBothSides) {
    struct Row {
        const char* name;
        int x, y, w, h, sx, sy;
        // Expected target pixel per position: source (x, y) it came from, or -1 for untouched.
        std::vector<std::pair<unsigned, unsigned>>
            copied;  // listed as (dst index, src index) in 4x3
    };
    const Row rows[] = {
        {"inside", 1, 1, 2, 1, 0, 0, {{5, 0}, {6, 1}}},
        {"source clipped left", 0, 0, 2, 1, -1, 0, {{1, 0}}},
        {"source clipped right and bottom", 0, 0, 3, 3, 2, 1, {{0, 6}, {1, 7}, {4, 10}, {5, 11}}},
        {"target clipped left and top", -1, -1, 2, 2, 0, 0, {{0, 5}}},
        {"target clipped right", 3, 0, 5, 1, 0, 0, {{3, 0}}},
        {"wholly outside", 10, 10, 2, 2, 0, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TBitmap source;
        Numbered(source);
        TBitmap target;
        fixtures::Paint24(target, 4, 3, [](int, int) { return vcl::clWhite; });
        // The result is true even for the row that lies wholly outside: clipping everything away
        // is not a failure.
        EXPECT_TRUE(vcl::BitBlt(target.Canvas().Handle(), row.x, row.y, row.w, row.h,
                                source.Canvas().Handle(), row.sx, row.sy, vcl::SRCCOPY));
        std::vector<TColor> expected(12, vcl::clWhite);
        // Turns a source index back into the colour Numbered gave that pixel: 6 is x = 2, y = 1,
        // so RGB(2, 1, 9).
        for (const auto& [dst, src] : row.copied)
            expected[static_cast<std::size_t>(dst)] = RGB(src % 4, src / 4, 9);
        EXPECT_EQ(fixtures::Pixels24(target), expected);
    }
}

TEST(Gdi, DrawingThroughADeviceContextRespectsCopyOnWrite) {
    TBitmap b;
    Numbered(b);
    TBitmap copy;
    copy.Assign(b);
    const vcl::HDC mem = vcl::CreateCompatibleDC(nullptr);
    const vcl::HGDIOBJ old = vcl::SelectObject(mem, b.Handle());
    const vcl::HBRUSH brush = vcl::CreateSolidBrush(vcl::clWhite);
    const vcl::HGDIOBJ oldBrush = vcl::SelectObject(mem, brush);
    // The fill reaches b through its handle and not through its canvas, and must still separate b
    // from the copy before writing.
    EXPECT_TRUE(vcl::PatBlt(mem, 0, 0, 4, 3, vcl::PATCOPY));
    EXPECT_EQ(fixtures::Pixel24(b, 2, 2), vcl::clWhite);
    EXPECT_EQ(fixtures::Pixel24(copy, 2, 2), RGB(2, 2, 9));
    vcl::SelectObject(mem, old);
    vcl::SelectObject(mem, oldBrush);
    vcl::DeleteObject(brush);
    vcl::DeleteDC(mem);
}

TEST(Gdi, StatsShowCreationsAndPeaks) {
    // Sets the creation counts to zero and the peaks to what is live now, so the snapshot on the
    // next line is also the starting peak.
    vcl::ResetGdiObjectPeaks();
    const TGdiObjectCounts live = vcl::GdiObjectCounts();
    const vcl::HDC dc = vcl::CreateCompatibleDC(nullptr);
    for (unsigned i = 0; i < 255; ++i) {
        const vcl::HBRUSH brush = vcl::CreateSolidBrush(RGB(i, 0, 0));
        const vcl::HGDIOBJ old = vcl::SelectObject(dc, brush);
        // Each brush leaves the context before its delete, which would be refused otherwise and
        // would let the live count grow.
        vcl::SelectObject(dc, old);
        vcl::DeleteObject(brush);
    }
    vcl::DeleteDC(dc);
    const vcl::TGdiObjectStats stats = vcl::GdiObjectStats();
    EXPECT_EQ(stats.Created, (TGdiObjectCounts{1, 0, 255, 0}));
    // The 255 brushes existed one at a time, so the peak is just one above the starting count.
    EXPECT_EQ(stats.PeakLive.Brushes, live.Brushes + 1);
    EXPECT_EQ(stats.PeakLive.DeviceContexts, live.DeviceContexts + 1);
    vcl::ResetGdiObjectPeaks();
    EXPECT_EQ(vcl::GdiObjectStats().Created, TGdiObjectCounts{});
    EXPECT_EQ(vcl::GdiObjectStats().PeakLive, vcl::GdiObjectCounts());
}

TEST(Gdi, IndependentObjectsWorkFromSeveralThreads) {
    const TGdiObjectCounts before = vcl::GdiObjectCounts();
    std::vector<std::thread> threads;
    // One slot per thread, so the threads can count failures without a lock.
    std::vector<int> failures(6, 0);
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < 50; ++round) {
                TBitmap target;
                // Odd threads draw on a paletted target and even ones on a 24 bit target, so both
                // kinds of bitmap are created and destroyed at the same time.
                target.SetPixelFormat(t % 2 ? vcl::pf8bit : vcl::pf24bit);
                target.SetSize(16, 4);
                const vcl::HDC targetDc = target.Canvas().Handle();
                const vcl::HDC mem = vcl::CreateCompatibleDC(targetDc);
                const vcl::HBITMAP work = vcl::CreateCompatibleBitmap(targetDc, 16, 4);
                const vcl::HGDIOBJ oldBitmap = vcl::SelectObject(mem, work);
                const vcl::HBRUSH brush = vcl::CreateSolidBrush(vcl::clRed);
                const vcl::HGDIOBJ oldBrush = vcl::SelectObject(mem, brush);
                vcl::PatBlt(mem, 0, 0, 16, 4, vcl::PATCOPY);
                vcl::BitBlt(targetDc, 0, 0, 16, 4, mem, 0, 0, vcl::SRCCOPY);
                vcl::SelectObject(mem, oldBrush);
                vcl::SelectObject(mem, oldBitmap);
                // The deletes report whether each handle was still known and free, and the last
                // pixel of the 16 x 4 target shows that both the fill and the copy reached the
                // end.
                if (!vcl::DeleteObject(brush) || !vcl::DeleteDC(mem) || !vcl::DeleteObject(work) ||
                    target.Canvas().Pixel(15, 3) != vcl::clRed) {
                    ++failures[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    // All threads must have ended before the failures are read and the counts compared, since each
    // round's target is counted until it is destroyed.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(6, 0));
    EXPECT_EQ(vcl::GdiObjectCounts(), before);
}

}  // namespace
