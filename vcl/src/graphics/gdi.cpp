/*
 * Implements GDI-style device contexts, bitmaps, brushes and palettes in memory, over one
 * process-wide table. A handle is the address of its entry and is looked up in the table before it
 * is followed, so null or an unknown address makes a call fail rather than be dereferenced. Every
 * context points at one bitmap and one brush, falling back to stock ones, and each other object
 * counts the contexts that hold it. Drawing calls take what they need from the context under the
 * table's mutex, release it, and then work on the pixels. Bitmaps either own their store or show
 * one that belongs to a TBitmap.
 */
#include "vcl/gdi.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "graphics/gdi_objects.h"
#include "vcl/exception.h"

namespace vcl {
namespace {

// The handle table. Only lookups and bookkeeping happen under the lock; pixel work runs outside
// it, so that independent objects can be drawn from several threads at once.
struct Table {
    std::mutex Mutex;
    std::unordered_map<const GdiObject*, std::unique_ptr<GdiObject>> Objects;
    std::unordered_map<const DeviceContext*, std::unique_ptr<DeviceContext>> Contexts;
    // The stock objects are members of the table and have no entry in Objects. That is why Find
    // compares their addresses separately, and why they must not be passed to Remove.
    BitmapImage StockImage;
    GdiObject StockBitmap;
    GdiObject StockBrush;
    // Live goes up and down with the objects, Created only grows, and Peak holds the highest Live
    // seen; the last two run from the latest ResetGdiObjectPeaks.
    TGdiObjectCounts Live;
    TGdiObjectCounts Created;
    TGdiObjectCounts Peak;

    Table() {
        StockImage.Resize(1, 1);
        StockBitmap.Kind = GdiKind::Bitmap;
        StockBitmap.Stock = true;
        StockBitmap.Image = &StockImage;
        StockBrush.Kind = GdiKind::Brush;
        StockBrush.Stock = true;
        StockBrush.Color = clWhite;
    }

    // The address serves purely as a key here, so a handle whose object is gone is not
    // dereferenced. Callers must hold Mutex, and the result may be used only while the object
    // stays in the table.
    GdiObject* Find(const void* handle) {
        if (handle == nullptr) return nullptr;
        if (handle == &StockBitmap) return &StockBitmap;
        if (handle == &StockBrush) return &StockBrush;
        const auto it = Objects.find(static_cast<const GdiObject*>(handle));
        return it == Objects.end() ? nullptr : it->second.get();
    }
    DeviceContext* FindDC(const void* handle) {
        if (handle == nullptr) return nullptr;
        const auto it = Contexts.find(static_cast<const DeviceContext*>(handle));
        return it == Contexts.end() ? nullptr : it->second.get();
    }

    static int& Field(TGdiObjectCounts& counts, GdiKind kind) noexcept {
        switch (kind) {
            case GdiKind::Bitmap:
                return counts.Bitmaps;
            case GdiKind::Brush:
                return counts.Brushes;
            case GdiKind::Palette:
                break;
        }
        return counts.Palettes;
    }
    void Counted(int& live, int& created, int& peak) noexcept {
        ++live;
        ++created;
        peak = std::max(peak, live);
    }
    // Counts only after the insertion has succeeded, so that an exception from emplace leaves the
    // three counters as they were.
    GdiObject* Add(std::unique_ptr<GdiObject> object) {
        GdiObject* raw = object.get();
        Objects.emplace(raw, std::move(object));
        Counted(Field(Live, raw->Kind), Field(Created, raw->Kind), Field(Peak, raw->Kind));
        return raw;
    }
    // The kind has to be read before the erase, which destroys the object and, with it, any image
    // it owns.
    void Remove(GdiObject* object) {
        --Field(Live, object->Kind);
        Objects.erase(object);
    }
    // A new context starts with both stock objects, so Bitmap and Brush are not null and need no
    // checks later. Uncounted contexts are the canvas ones, which RemoveDC leaves out of Live in
    // the same way.
    DeviceContext* AddDC(bool counted) {
        auto dc = std::make_unique<DeviceContext>();
        dc->Bitmap = &StockBitmap;
        dc->Brush = &StockBrush;
        dc->OwnedByCanvas = !counted;
        DeviceContext* raw = dc.get();
        Contexts.emplace(raw, std::move(dc));
        if (counted) Counted(Live.DeviceContexts, Created.DeviceContexts, Peak.DeviceContexts);
        return raw;
    }
    void RemoveDC(DeviceContext* dc) {
        // Gives back the selections this context holds; otherwise DeleteObject would go on
        // refusing its bitmap and brush after the context is gone.
        for (GdiObject* selected : {dc->Bitmap, dc->Brush})
            if (!selected->Stock) --selected->Selections;
        if (!dc->OwnedByCanvas) --Live.DeviceContexts;
        Contexts.erase(dc);
    }
};

// Built on first use, which C++ makes thread-safe for a local static, so no initialisation order
// between source files matters.
Table& Gdi() {
    static Table table;
    return table;
}

// What a drawing call needs from a context, read under the lock.
struct Target {
    // Used after the lock is released and does not keep the store alive: the bitmap must outlive
    // the drawing call.
    BitmapImage* Image = nullptr;
    bool Stock = false;
    TColor BrushColor = 0;
};

bool ReadTarget(Table& t, HDC dc, Target& target) {
    DeviceContext* context = t.FindDC(dc);
    if (context == nullptr) return false;
    target.Image = context->Bitmap->Image;
    target.Stock = context->Bitmap->Stock;
    target.BrushColor = context->Brush->Color;
    return true;
}

}  // namespace

// Both objects only point at the image and leave OwnImage empty, so removing them does not free
// it. The image must stay at its address until ReleaseBitmapObjects.
void RegisterBitmapObjects(BitmapImage& image) {
    Table& t = Gdi();
    auto bitmap = std::make_unique<GdiObject>();
    bitmap->Kind = GdiKind::Bitmap;
    bitmap->OwnedByBitmap = true;
    bitmap->Image = &image;
    auto palette = std::make_unique<GdiObject>();
    palette->Kind = GdiKind::Palette;
    palette->OwnedByBitmap = true;
    palette->Image = &image;
    const std::lock_guard lock(t.Mutex);
    GdiObject* handle = t.Add(std::move(bitmap));
    try {
        image.PaletteHandle = t.Add(std::move(palette));
    } catch (...) {
        t.Remove(handle);  // both or neither: a half-registered bitmap would dangle
        throw;
    }
    image.Handle = handle;
}

// Clears both handles at the end, so a second call finds nothing and does no harm.
void ReleaseBitmapObjects(BitmapImage& image) noexcept {
    Table& t = Gdi();
    const std::lock_guard lock(t.Mutex);
    if (GdiObject* handle = t.Find(image.Handle)) {
        if (handle->Selections > 0) {
            // The object knows only how many contexts hold it, not which, so all of them are
            // searched, and only if the count is above 0. A context left pointing at the removed
            // object would later decrement a count in freed memory.
            for (auto& [key, dc] : t.Contexts) {
                if (dc->Bitmap == handle) dc->Bitmap = &t.StockBitmap;
            }
        }
        t.Remove(handle);
    }
    if (GdiObject* palette = t.Find(image.PaletteHandle)) t.Remove(palette);
    image.Handle = nullptr;
    image.PaletteHandle = nullptr;
}

HDC CreateCanvasDC(HBITMAP bitmap) {
    Table& t = Gdi();
    const std::lock_guard lock(t.Mutex);
    GdiObject* object = t.Find(bitmap);
    if (object == nullptr || object->Kind != GdiKind::Bitmap) return nullptr;
    DeviceContext* dc = t.AddDC(false);
    dc->Bitmap = object;
    // AddDC has put the stock bitmap in the slot, and stock objects keep no count, so only the new
    // selection needs recording.
    if (!object->Stock) ++object->Selections;
    return dc;
}

void DeleteCanvasDC(HDC dc) noexcept {
    Table& t = Gdi();
    const std::lock_guard lock(t.Mutex);
    if (DeviceContext* context = t.FindDC(dc)) t.RemoveDC(context);
}

// The given context is only checked, and null is accepted; nothing is copied from it, and the new
// one starts with the stock objects.
HDC CreateCompatibleDC(HDC dc) {
    Table& t = Gdi();
    const std::lock_guard lock(t.Mutex);
    if (dc != nullptr && t.FindDC(dc) == nullptr) return nullptr;
    return t.AddDC(true);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    if (width < 0 || height < 0) return nullptr;
    Table& t = Gdi();
    auto object = std::make_unique<GdiObject>();
    object->Kind = GdiKind::Bitmap;
    object->OwnImage = std::make_unique<BitmapImage>();
    BitmapImage& image = *object->OwnImage;
    // Copies only the description of the context's current bitmap, not its pixels. Without a
    // context the defaults of BitmapImage stand: pfDevice with 24 bits.
    if (dc != nullptr) {
        const std::lock_guard lock(t.Mutex);
        const DeviceContext* context = t.FindDC(dc);
        if (context == nullptr) return nullptr;
        const BitmapImage& model = *context->Bitmap->Image;
        image.Format = model.Format;
        image.BitCount = model.BitCount;
        image.Masks = model.Masks;
        image.Palette = model.Palette;
        image.ColorsUsed = model.ColorsUsed;
    }
    try {
        // Allocation runs outside the lock, as no other thread can reach the object before Add. A
        // size that Resize refuses with an Exception becomes a null handle.
        image.Resize(width, height);
    } catch (const Exception&) {
        return nullptr;
    }
    object->Image = &image;
    const std::lock_guard lock(t.Mutex);
    return t.Add(std::move(object));
}

HBRUSH CreateSolidBrush(TColor color) {
    auto object = std::make_unique<GdiObject>();
    object->Kind = GdiKind::Brush;
    object->Color = color;
    Table& t = Gdi();
    const std::lock_guard lock(t.Mutex);
    return t.Add(std::move(object));
}

// Returns the object that was selected before, so that the caller can put it back, or null on
// failure. Palettes are refused because a context has no slot for them.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    Table& t = Gdi();
    const std::lock_guard lock(t.Mutex);
    DeviceContext* context = t.FindDC(dc);
    GdiObject* selected = t.Find(object);
    if (context == nullptr || selected == nullptr || selected->Kind == GdiKind::Palette)
        return nullptr;
    // A reference to the context's own field, so that the assignment below changes the context
    // itself.
    GdiObject*& slot = selected->Kind == GdiKind::Bitmap ? context->Bitmap : context->Brush;
    GdiObject* previous = slot;
    if (previous == selected) return previous;
    if (!selected->Stock) ++selected->Selections;
    if (!previous->Stock) --previous->Selections;
    slot = selected;
    return previous;
}

bool PatBlt(HDC dc, int x, int y, int width, int height, std::uint32_t rop) {
    if (rop != PATCOPY) return false;
    Table& t = Gdi();
    Target target;
    {
        const std::lock_guard lock(t.Mutex);
        if (!ReadTarget(t, dc, target)) return false;
    }
    // The stock bitmap is shared by all contexts that have no other, so drawing on it reports
    // success and leaves it unchanged.
    if (target.Stock) return true;
    // A negative extent reaches back from (x, y).
    std::int64_t x0 = x, y0 = y, x1 = std::int64_t{x} + width, y1 = std::int64_t{y} + height;
    // With x = 10 and width = -4 the edges are 10 and 6; swapped, they cover pixels 6 to 9. The
    // sums are made in 64 bits because x + width can exceed int.
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    // Narrowing to int loses no pixel: columns and rows below 0 lie outside any store, so -1
    // stands for all of them.
    const auto clamp = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, -1, std::numeric_limits<int>::max()));
    };
    try {
        FillImageRect(*target.Image, TRect{clamp(x0), clamp(y0), clamp(x1), clamp(y1)},
                      target.BrushColor);
    } catch (const Exception&) {
        return false;
    }
    return true;
}

bool BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
            std::uint32_t rop) {
    if (rop != SRCCOPY) return false;
    Table& t = Gdi();
    Target to;
    Target from;
    {
        // Both contexts are read under one lock, so the pair belongs to the same moment.
        const std::lock_guard lock(t.Mutex);
        if (!ReadTarget(t, dst, to) || !ReadTarget(t, src, from)) return false;
    }
    if (to.Stock) return true;
    try {
        CopyImageRect(*to.Image, x, y, *from.Image, srcX, srcY, width, height);
    } catch (const Exception&) {
        return false;
    }
    return true;
}

// Refuses objects that belong to a TBitmap and objects still selected somewhere; the caller must
// first select something else into those contexts. For a stock object it returns true and removes
// nothing.
bool DeleteObject(HGDIOBJ object) {
    Table& t = Gdi();
    const std::lock_guard lock(t.Mutex);
    GdiObject* found = t.Find(object);
    if (found == nullptr || found->OwnedByBitmap || found->Selections > 0) return false;
    if (!found->Stock) t.Remove(found);
    return true;
}

// The selected objects are only deselected, not deleted, and a canvas's context is refused.
bool DeleteDC(HDC dc) {
    Table& t = Gdi();
    const std::lock_guard lock(t.Mutex);
    DeviceContext* context = t.FindDC(dc);
    if (context == nullptr || context->OwnedByCanvas) return false;
    t.RemoveDC(context);
    return true;
}

int GetObject(HGDIOBJ object, int size, void* buffer) {
    Table& t = Gdi();
    const std::lock_guard lock(t.Mutex);
    const GdiObject* found = t.Find(object);
    if (found == nullptr) return 0;
    // A null buffer asks for the size of the record. Otherwise at most size bytes are copied and
    // their number returned, so a smaller buffer receives the leading part of the record.
    const auto copyOut = [&](const void* record, std::size_t recordSize) -> int {
        if (buffer == nullptr) return static_cast<int>(recordSize);
        if (size <= 0) return 0;
        const std::size_t n = std::min(recordSize, static_cast<std::size_t>(size));
        std::memcpy(buffer, record, n);
        return static_cast<int>(n);
    };
    switch (found->Kind) {
        case GdiKind::Brush: {
            LOGBRUSH brush;
            brush.lbColor = found->Color;
            return copyOut(&brush, sizeof brush);
        }
        case GdiKind::Palette: {
            // The table may still hold entries kept from an earlier palette format; they count
            // only while the format uses them.
            const std::size_t entries =
                found->Image->HasPaletteFormat() ? found->Image->Palette.size() : 0;
            const auto count = static_cast<std::uint16_t>(entries);
            return copyOut(&count, sizeof count);
        }
        case GdiKind::Bitmap:
            break;
    }
    const BitmapImage& image = *found->Image;
    DIBSECTION ds;
    ds.dsBm.bmWidth = image.Width;
    ds.dsBm.bmHeight = image.Height;
    ds.dsBm.bmWidthBytes = static_cast<std::int32_t>(image.RowBytes);
    ds.dsBm.bmPlanes = 1;
    ds.dsBm.bmBitsPixel = static_cast<std::uint16_t>(image.BitCount);
    // Device bitmaps are described by the plain BITMAP record; all other formats go on to the full
    // DIBSECTION.
    if (image.Format == pfDevice) return copyOut(&ds.dsBm, sizeof ds.dsBm);
    ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
    ds.dsBmih.biWidth = image.Width;
    ds.dsBmih.biHeight = image.Height;
    ds.dsBmih.biPlanes = 1;
    ds.dsBmih.biBitCount = static_cast<std::uint16_t>(image.BitCount);
    // In a DIB, BI_RGB with 16 bits means 5-5-5, so the 5-6-5 layout of pf16bit has to be
    // described by its masks, as a custom layout does.
    const bool bitfields = image.Format == pf16bit || image.Format == pfCustom;
    ds.dsBmih.biCompression = bitfields ? BI_BITFIELDS : BI_RGB;
    ds.dsBmih.biSizeImage =
        static_cast<std::uint32_t>(image.RowBytes * static_cast<std::size_t>(image.Height));
    ds.dsBmih.biClrUsed = image.ColorsUsed;
    ds.dsBitfields[0] = image.Masks.Red;
    ds.dsBitfields[1] = image.Masks.Green;
    ds.dsBitfields[2] = image.Masks.Blue;
    return copyOut(&ds, sizeof ds);
}

unsigned GetPaletteEntries(HPALETTE palette, unsigned start, unsigned count,
                           TPaletteEntry* entries) {
    Table& t = Gdi();
    const std::lock_guard lock(t.Mutex);
    const GdiObject* found = t.Find(palette);
    if (found == nullptr || found->Kind != GdiKind::Palette) return 0;
    const BitmapImage& image = *found->Image;
    const std::size_t size = image.HasPaletteFormat() ? image.Palette.size() : 0;
    // Without a buffer the answer is the size of the whole table, whatever start and count say.
    if (entries == nullptr) return static_cast<unsigned>(size);
    // Must come before the subtraction, which would wrap around for a start beyond the end. With
    // 256 entries, start 250 and count 10, 6 entries are copied.
    if (start >= size) return 0;
    const std::size_t n = std::min<std::size_t>(count, size - start);
    std::copy_n(image.Palette.begin() + start, n, entries);
    return static_cast<unsigned>(n);
}

TGdiObjectCounts GdiObjectCounts() noexcept {
    Table& t = Gdi();
    const std::lock_guard lock(t.Mutex);
    return t.Live;
}

TGdiObjectStats GdiObjectStats() noexcept {
    Table& t = Gdi();
    const std::lock_guard lock(t.Mutex);
    return {t.Created, t.Peak};
}

void ResetGdiObjectPeaks() noexcept {
    Table& t = Gdi();
    const std::lock_guard lock(t.Mutex);
    t.Created = {};
    // Restarts from the objects that exist now, since a peak of 0 would lie below Live.
    t.Peak = t.Live;
}

}  // namespace vcl
