// TBitmap: storage, copy-on-write, resizing, row access and the description.
#include "vcl/bitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bitmap_fixtures.h"
#include "graphics/pixel_convert.h"
#include "vcl/canvas.h"
#include "vcl/exception.h"
#include "vcl/gdi.h"

namespace {

using vcl::RGB;
using vcl::TBitmap;
using vcl::TColor;

// Checks that TBitmap objects keep their own pixels, size, format and palette whatever happens to
// a bitmap they were assigned from. Most cases paint a picture from a position-based colour
// function, change a bitmap, then read the pixels back and compare them with the same function.
// Rows read through a const bitmap show whether two bitmaps share storage, since that access
// leaves sharing intact, while the non-const one counts as a write. Other cases pin down resizing,
// row padding, refused sizes and indices, and the palette count.
TColor Gradient(int x, int y) {
    return RGB(static_cast<unsigned>(x) * 10, static_cast<unsigned>(y) * 20, 7);
}

TEST(Bitmap, NewBitmapIsEmptyAndDeviceDependent) {
    const TBitmap b;
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.PixelFormat(), vcl::pfDevice);
    EXPECT_EQ(b.BitCount(), 24);
    EXPECT_EQ(b.ColorsUsed(), 0u);
    EXPECT_NE(b.Handle(), nullptr);
    EXPECT_EQ(b.Palette(), nullptr);
    EXPECT_TRUE(b.PaletteEntries().empty());
}

// Each way of writing to a bitmap, applied to one side of an Assign'd pair.
struct Writer {
    // Goes into the trace message, so a failure says which way of writing broke the sharing.
    const char* name;
    std::function<void(TBitmap&)> write;
};

// The list mixes direct row access, canvas methods, GDI calls on the canvas handle, and changes of
// format and size. A new way to change a bitmap needs an entry here to be covered by the sharing
// test.
std::vector<Writer> Writers() {
    return {
        {"ScanLine", [](TBitmap& b) { b.ScanLine(1)[0] = 0xAB; }},
        {"SetPixel", [](TBitmap& b) { b.Canvas().SetPixel(0, 0, vcl::clRed); }},
        {"FillRect", [](TBitmap& b) { b.Canvas().FillRect(vcl::Rect(0, 0, 2, 2)); }},
        {"LineTo",
         [](TBitmap& b) {
             b.Canvas().MoveTo(0, 0);
             b.Canvas().LineTo(3, 3);
         }},
        {"Draw",
         [](TBitmap& b) {
             TBitmap other;
             fixtures::Paint24(other, 2, 2, [](int, int) { return vcl::clBlue; });
             b.Canvas().Draw(0, 0, other);
         }},
        {"PatBlt", [](TBitmap& b) { vcl::PatBlt(b.Canvas().Handle(), 0, 0, 2, 2, vcl::PATCOPY); }},
        {"BitBlt",
         [](TBitmap& b) {
             // The blit goes straight to the device context, so the pixels must already be
             // unshared by the time Canvas().Handle() is used for writing.
             TBitmap other;
             fixtures::Paint24(other, 2, 2, [](int, int) { return vcl::clBlue; });
             vcl::BitBlt(b.Canvas().Handle(), 1, 1, 2, 2, other.Canvas().Handle(), 0, 0,
                         vcl::SRCCOPY);
         }},
        {"SetPixelFormat", [](TBitmap& b) { b.SetPixelFormat(vcl::pf8bit); }},
        {"SetWidth", [](TBitmap& b) { b.SetWidth(2); }},
    };
}

// Runs each writer twice on a fresh pair, once on the copy and once on the source, because
// unsharing has to protect whichever side was not written.
TEST(Bitmap, AssignSharesUntilEitherSideWrites) {
    for (const Writer& writer : Writers()) {
        for (const bool writeCopy : {true, false}) {
            SCOPED_TRACE(std::string(writer.name) +
                         (writeCopy ? " on the copy" : " on the source"));
            TBitmap source;
            fixtures::Paint24(source, 4, 3, Gradient);
            TBitmap copy;
            copy.Assign(source);
            // Equal row addresses prove that the pair really shares storage before the write.
            // as_const matters here: the non-const ScanLine would separate the two and the test
            // would prove nothing.
            ASSERT_EQ(std::as_const(copy).ScanLine(0), std::as_const(source).ScanLine(0));
            TBitmap& written = writeCopy ? copy : source;
            const TBitmap& kept = writeCopy ? source : copy;
            writer.write(written);
            // Size and format are checked too, since the SetWidth and SetPixelFormat writers
            // change those rather than single pixels.
            EXPECT_EQ(kept.Width(), 4);
            EXPECT_EQ(kept.PixelFormat(), vcl::pf24bit);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x)
                    EXPECT_EQ(fixtures::Pixel24(kept, x, y), Gradient(x, y));
        }
    }
}

TEST(Bitmap, CopiesOfOneSourceWrittenFromSeveralThreads) {
    TBitmap source;
    fixtures::Paint24(source, 64, 64, Gradient);
    std::vector<std::thread> threads;
    // One counter per thread, so no two threads touch the same element and no lock is needed.
    std::vector<int> wrong(6, 0);
    for (int t = 0; t < 6; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                TBitmap copy;
                copy.Assign(source);
                // The write forces a private copy. With blue stored first, as in BMP rows, the
                // byte replaced held 7 and t is only 0 to 5, so a write leaking into the source
                // would show up at pixel (0, 5).
                copy.ScanLine(5)[0] = static_cast<std::uint8_t>(t);
                copy.SetPixelFormat(t % 2 ? vcl::pf8bit : vcl::pf15bit);
                if (fixtures::Pixel24(source, 0, 5) != Gradient(0, 5))
                    ++wrong[static_cast<std::size_t>(t)];
            }
        });
    }
    // The joins must come before the counters are read, as they make the threads' increments
    // visible here.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(6, 0));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(fixtures::Pixel24(source, x, y), Gradient(x, y));
}

TEST(Bitmap, AssignCopiesEverythingAndStaysIndependent) {
    TBitmap source;
    source.SetPixelFormat(vcl::pf8bit);
    const std::vector<vcl::TPaletteEntry> palette = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    source.SetPaletteEntries(palette);
    // This has to follow SetPaletteEntries, which sets the count to the number of entries, here 2.
    // The value 7 differs from that, so the copy must carry the count itself and not derive it
    // from the palette.
    source.SetColorsUsed(7);
    source.SetSize(5, 2);
    source.ScanLine(1)[4] = 1;
    TBitmap copy;
    copy.Assign(source);
    EXPECT_EQ(copy.Width(), 5);
    EXPECT_EQ(copy.Height(), 2);
    EXPECT_EQ(copy.PixelFormat(), vcl::pf8bit);
    EXPECT_EQ(copy.PaletteEntries(), palette);
    EXPECT_EQ(copy.ColorsUsed(), 7u);
    EXPECT_EQ(std::as_const(copy).ScanLine(1)[4], 1);
    EXPECT_NE(copy.Handle(), source.Handle());
    // Changing the source's palette leaves the copy's alone.
    source.SetPaletteEntries(std::vector<vcl::TPaletteEntry>{{9, 9, 9, 0}});
    EXPECT_EQ(copy.PaletteEntries(), palette);
    // Assigning a bitmap to itself must not drop its contents before copying them.
    copy.Assign(copy);
    EXPECT_EQ(copy.PaletteEntries(), palette);
}

TEST(Bitmap, SameFormatConversionAndConstRowsDoNotCopy) {
    TBitmap b;
    fixtures::Paint24(b, 3, 3, Gradient);
    TBitmap copy;
    copy.Assign(b);
    const std::uint8_t* shared = std::as_const(copy).ScanLine(0);
    // b still shares the pixels, so a conversion that did any work would have to move copy to new
    // storage and change the address.
    copy.SetPixelFormat(vcl::pf24bit);
    EXPECT_EQ(std::as_const(copy).ScanLine(0), shared);
    // The sole owner writes in place.
    TBitmap alone;
    fixtures::Paint24(alone, 3, 3, Gradient);
    const std::uint8_t* before = std::as_const(alone).ScanLine(2);
    EXPECT_EQ(alone.ScanLine(2), before);
}

// Fills every pixel with 1, resizes, then grows to the larger of both sizes. For 4x3 to 2x5 the
// final size is 4x5, and only x < 2, y < 3 may still hold 1.
TEST(Bitmap, ResizeKeepsWhatFits) {
    struct Row {
        vcl::TPixelFormat format;
        int w1, h1, w2, h2;
    };
    // The 1-bit case cuts 10 pixels to 3 and the 4-bit case cuts 5 to 1, so the cut falls inside a
    // byte whose remaining bits must be cleared.
    const Row rows[] = {
        {vcl::pf24bit, 4, 3, 2, 5}, {vcl::pf24bit, 3, 3, 6, 1}, {vcl::pf1bit, 10, 2, 3, 2},
        {vcl::pf4bit, 5, 2, 1, 3},  {vcl::pf8bit, 3, 2, 0, 2},  {vcl::pf15bit, 3, 3, 3, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.format << ": " << row.w1 << "x" << row.h1 << " -> "
                                          << row.w2 << "x" << row.h2);
        TBitmap b;
        b.SetPixelFormat(row.format);
        b.SetSize(row.w1, row.h1);
        const int bits = b.BitCount();
        for (int y = 0; y < row.h1; ++y)
            for (int x = 0; x < row.w1; ++x) vcl::FillPixelValues(b.ScanLine(y), x, x + 1, 1, bits);
        b.SetSize(row.w2, row.h2);
        EXPECT_EQ(b.Width(), row.w2);
        EXPECT_EQ(b.Height(), row.h2);
        // Grow back: the pixels that were cut off come back as 0, even inside a kept byte.
        b.SetSize(std::max(row.w1, row.w2), std::max(row.h1, row.h2));
        for (int y = 0; y < b.Height(); ++y) {
            for (int x = 0; x < b.Width(); ++x) {
                const bool kept = x < std::min(row.w1, row.w2) && y < std::min(row.h1, row.h2);
                EXPECT_EQ(vcl::ReadPixelValue(std::as_const(b).ScanLine(y), x, bits),
                          kept ? 1u : 0u)
                    << x << "," << y;
            }
        }
    }
}

TEST(Bitmap, NegativeSizesBecomeZeroAndHugeOnesAreRefused) {
    TBitmap b;
    b.SetSize(-5, 3);
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 3);
    b.SetHeight(-1);
    EXPECT_EQ(b.Height(), 0);
    b.SetSize(4, 4);
    try {
        // A row takes 100000 * 3 = 300000 bytes, and 100000 rows make 30,000,000,000 bytes, more
        // than 32-bit arithmetic can hold.
        b.SetSize(100000, 100000);
        ADD_FAILURE() << "30 GB bitmap accepted";
    } catch (const vcl::EOutOfMemory& e) {
        EXPECT_NE(std::string(e.what()).find("100000x100000"), std::string::npos) << e.what();
    }
    EXPECT_THROW(b.SetWidth(INT_MAX), vcl::EOutOfMemory);
    // The refused calls must leave the earlier 4x4 size in place.
    EXPECT_EQ(b.Height(), 4);
}

TEST(Bitmap, ZeroWidthRowsStillHaveAnAddress) {
    TBitmap b;
    b.SetSize(0, 3);
    // Zero width still leaves three valid row indices, unlike zero height, where ScanLine throws
    // for index 0.
    EXPECT_NE(std::as_const(b).ScanLine(2), nullptr);
    EXPECT_EQ(b.RowBytes(), 0u);
}

TEST(Bitmap, ScanLineOutOfRangeIsRefused) {
    struct Row {
        int height;
        int y;
        const char* message;
    };
    const Row rows[] = {
        {3, 3, "scan line index 3 out of range 0..2"},
        {3, -1, "scan line index -1 out of range 0..2"},
        {0, 0, "scan line index 0 out of range: the bitmap has no rows"},
    };
    for (const Row& row : rows) {
        TBitmap b;
        b.SetSize(2, row.height);
        // Both overloads of ScanLine must check the range and give the same text.
        for (const bool constant : {true, false}) {
            try {
                if (constant) {
                    (void)std::as_const(b).ScanLine(row.y);
                } else {
                    (void)b.ScanLine(row.y);
                }
                ADD_FAILURE() << row.message;
            } catch (const vcl::EInvalidGraphic& e) {
                EXPECT_STREQ(e.what(), row.message);
            }
        }
    }
}

TEST(Bitmap, RowsAreLaidOutAsBmpRows) {
    struct Row {
        vcl::TPixelFormat format;
        int width;
        std::size_t rowBytes;
        int bits;
    };
    // Rows are padded to a multiple of 4 bytes: 33 one-bit pixels need 5 bytes and take 8, and 5
    // pixels of 24 bits need 15 and take 16. pf15bit occupies 16 bits per pixel.
    const Row rows[] = {{vcl::pfDevice, 3, 12, 24}, {vcl::pf1bit, 33, 8, 1},
                        {vcl::pf4bit, 9, 8, 4},     {vcl::pf8bit, 5, 8, 8},
                        {vcl::pf15bit, 3, 8, 16},   {vcl::pf16bit, 2, 4, 16},
                        {vcl::pf24bit, 5, 16, 24},  {vcl::pf32bit, 3, 12, 32}};
    for (const Row& row : rows) {
        TBitmap b;
        b.SetPixelFormat(row.format);
        b.SetSize(row.width, 2);
        EXPECT_EQ(b.RowBytes(), row.rowBytes) << row.format;
        EXPECT_EQ(b.BitCount(), row.bits) << row.format;
        // The difference is positive, so row 1 follows row 0 in memory and ScanLine(0) is the
        // lowest address.
        EXPECT_EQ(std::as_const(b).ScanLine(1) - std::as_const(b).ScanLine(0),
                  static_cast<std::ptrdiff_t>(row.rowBytes));
    }
}

TEST(Bitmap, ColorsUsedFollowsThePalette) {
    TBitmap b;
    b.SetPixelFormat(vcl::pf8bit);
    EXPECT_EQ(b.ColorsUsed(), 256u);
    const std::vector<vcl::TPaletteEntry> three(3);
    b.SetPaletteEntries(three);
    EXPECT_EQ(b.ColorsUsed(), 3u);
    // The count can be set apart from the palette: it becomes 0 while the three entries stay.
    b.SetColorsUsed(0);
    EXPECT_EQ(b.ColorsUsed(), 0u);
    EXPECT_EQ(b.PaletteEntries().size(), 3u);
    // At most the format's capacity is kept.
    const std::vector<vcl::TPaletteEntry> many(40);
    // The format comes first because it sets the limit: 4 bits address 16 entries, so 24 of the 40
    // are dropped.
    b.SetPixelFormat(vcl::pf4bit);
    b.SetPaletteEntries(many);
    EXPECT_EQ(b.PaletteEntries().size(), 16u);
    EXPECT_EQ(b.ColorsUsed(), 16u);
    b.SetPixelFormat(vcl::pf24bit);
    EXPECT_EQ(b.ColorsUsed(), 0u);
    EXPECT_EQ(b.Palette(), nullptr);
}

}  // namespace
