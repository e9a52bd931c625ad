// TCanvas: the pixel rules at the edges, clipping, nearest-colour rendering and Draw.
#include "vcl/canvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bitmap_fixtures.h"
#include "case_name.h"
#include "graphics/pixel_convert.h"
#include "vcl/bitmap.h"
#include "vcl/gdi.h"

namespace {

using vcl::RGB;
using vcl::TBitmap;
using vcl::TColor;

// Draws on small bitmaps through TCanvas and compares the result with pictures written as text,
// one character per pixel. A sheet is filled with the paper colour and given a pen and brush, a
// drawing call runs, and the picture is turned into strings, so a wrong edge pixel is visible in
// the failure output. Table-driven cases cover edges, clipping and extreme coordinates; others
// cover how each pixel format stores and rounds colours, drawing one bitmap onto another, and the
// device context behind the canvas. Pen, brush and paper must stay three different colours, or the
// text pictures could not tell them apart.
constexpr TColor kPen = vcl::clBlack;
constexpr TColor kBrush = vcl::clRed;
constexpr TColor kPaper = vcl::clWhite;

// A w x h pf24bit sheet of paper, with the canvas's pen and brush set to the test colours.
void Sheet(TBitmap& b, int w, int h) {
    fixtures::Paint24(b, w, h, [](int, int) { return kPaper; });
    b.Canvas().Pen().Color = kPen;
    b.Canvas().Brush().Color = kBrush;
}

// The picture as text: '#' pen, 'o' brush, '.' paper, '?' anything else.
std::vector<std::string> Picture(const TBitmap& b) {
    const std::map<TColor, char> legend = {{kPen, '#'}, {kBrush, 'o'}, {kPaper, '.'}};
    std::vector<std::string> rows;
    for (int y = 0; y < b.Height(); ++y) {
        std::string row;
        for (int x = 0; x < b.Width(); ++x) {
            // Reads the pixel as 24-bit data, so the bitmap passed in has to be pf24bit.
            const auto it = legend.find(fixtures::Pixel24(b, x, y));
            row += it == legend.end() ? '?' : it->second;
        }
        rows.push_back(row);
    }
    return rows;
}

// One drawing on a fresh sheet and the picture it must leave. The expected strings are compared
// whole, so pixels that should stay paper are checked as well.
struct DrawCase {
    const char* name;
    std::function<void(vcl::TCanvas&)> draw;
    std::vector<std::string> expected;  // on a 6 x 4 sheet
};

// Coordinates are half-open throughout: the end point of a line and the right and bottom edges of
// a rectangle are not drawn. Several cases use coordinates near the limits of int, where adding 1
// or taking a difference would overflow.
std::vector<DrawCase> EdgeCases() {
    return {
        {"Rectangle: outline at x1, x2-1, y1, y2-1, brush inside",
         [](vcl::TCanvas& c) { c.Rectangle(1, 0, 5, 4); },
         {".####.", ".#oo#.", ".#oo#.", ".####."}},
        {"Rectangle with swapped corners",
         [](vcl::TCanvas& c) { c.Rectangle(5, 4, 1, 0); },
         {".####.", ".#oo#.", ".#oo#.", ".####."}},
        {"Rectangle two wide has no inside",
         [](vcl::TCanvas& c) { c.Rectangle(0, 1, 2, 3); },
         {"......", "##....", "##....", "......"}},
        {"Rectangle of zero width draws nothing",
         [](vcl::TCanvas& c) { c.Rectangle(2, 0, 2, 4); },
         {"......", "......", "......", "......"}},
        {"Rectangle clipped",
         [](vcl::TCanvas& c) { c.Rectangle(-2, -2, 3, 3); },
         {"oo#...", "oo#...", "###...", "......"}},
        {"FillRect excludes right and bottom",
         [](vcl::TCanvas& c) { c.FillRect(vcl::Rect(1, 1, 3, 2)); },
         {"......", ".oo...", "......", "......"}},
        {"FillRect clipped on every side",
         [](vcl::TCanvas& c) { c.FillRect(vcl::Rect(INT_MIN, -5, INT_MAX, 100)); },
         {"oooooo", "oooooo", "oooooo", "oooooo"}},
        {"FillRect inverted draws nothing",
         [](vcl::TCanvas& c) { c.FillRect(vcl::Rect(4, 3, 1, 1)); },
         {"......", "......", "......", "......"}},
        {"LineTo right: start in, end out",
         [](vcl::TCanvas& c) {
             // Draws x = 1, 2, 3 and leaves out the end point 4.
             c.MoveTo(1, 1);
             c.LineTo(4, 1);
         },
         {"......", ".###..", "......", "......"}},
        {"LineTo left: start in, end out",
         [](vcl::TCanvas& c) {
             // Draws x = 4, 3, 2. The end point is left out in the direction of travel, so a line
             // and its reverse do not cover the same pixels.
             c.MoveTo(4, 2);
             c.LineTo(1, 2);
         },
         {"......", "......", "..###.", "......"}},
        {"LineTo up and down",
         [](vcl::TCanvas& c) {
             c.MoveTo(0, 0);
             c.LineTo(0, 3);
             c.MoveTo(5, 3);
             c.LineTo(5, 0);
         },
         {"#.....", "#....#", "#....#", ".....#"}},
        {"LineTo to its start draws nothing",
         [](vcl::TCanvas& c) {
             // The only pixel is both start and end, and the end is excluded, so nothing is left
             // to draw.
             c.MoveTo(2, 2);
             c.LineTo(2, 2);
         },
         {"......", "......", "......", "......"}},
        {"Diagonal",
         [](vcl::TCanvas& c) {
             c.MoveTo(0, 0);
             c.LineTo(4, 4);
         },
         {"#.....", ".#....", "..#...", "...#.."}},
        {"Shallow slope",
         [](vcl::TCanvas& c) {
             // y is x / 3 rounded to the nearest row: x = 0 and 1 give 0, x = 2 to 4 give 1, and x
             // = 5 gives 2.
             c.MoveTo(0, 0);
             c.LineTo(6, 2);
         },
         {"##....", "..###.", ".....#", "......"}},
        {"Line entering from outside is clipped",
         [](vcl::TCanvas& c) {
             // Clipping must drop x = -3 to -1 and keep the rest, so the visible part is x = 0, 1,
             // 2.
             c.MoveTo(-3, 1);
             c.LineTo(3, 1);
         },
         {"......", "###...", "......", "......"}},
        {"Huge diagonal through the sheet",
         [](vcl::TCanvas& c) {
             // The span of 2,000,000,000 just fits in an int but twice that does not, so the slope
             // arithmetic needs a wider type. The clipped line must still pass exactly through the
             // sheet's diagonal.
             c.MoveTo(-1000000000, -1000000000);
             c.LineTo(1000000000, 1000000000);
         },
         {"#.....", ".#....", "..#...", "...#.."}},
        {"Line wholly outside draws nothing",
         [](vcl::TCanvas& c) {
             c.MoveTo(-5, -1);
             c.LineTo(10, -1);
             // Starts from a pen position that is already off the sheet, and runs along a column
             // to the right of it.
             c.LineTo(10, 10);
         },
         {"......", "......", "......", "......"}},
        {"Baseline to the far edge covers the row",
         [](vcl::TCanvas& c) {
             // The end has to be 6, one past the last column, for column 5 to be drawn.
             c.MoveTo(0, 3);
             c.LineTo(6, 3);
         },
         {"......", "......", "......", "######"}},
        {"SetPixel at the largest coordinates draws nothing",
         [](vcl::TCanvas& c) {
             // A pixel handled as the span x to x + 1 would overflow here, so the range check has
             // to come first.
             c.SetPixel(INT_MAX, 0, kPen);
             c.SetPixel(0, INT_MAX, kPen);
         },
         {"......", "......", "......", "......"}},
        {"Straight lines along the largest coordinates draw nothing",
         [](vcl::TCanvas& c) {
             c.MoveTo(0, INT_MAX);
             c.LineTo(6, INT_MAX);
             c.MoveTo(INT_MAX, 0);
             c.LineTo(INT_MAX, 4);
             // This line does reach the sheet. Travelling left it covers INT_MAX down to 1 and
             // leaves out 0, which gives ".#####" in row 1.
             c.MoveTo(INT_MAX, 1);
             c.LineTo(0, 1);
             // Travelling up, this line leaves out y = 0 and marks column 2 in rows 1 to 3. In row
             // 1 it crosses the line before it.
             c.MoveTo(2, INT_MAX);
             c.LineTo(2, 0);
         },
         {"......", ".#####", "..#...", "..#..."}},
    };
}

class CanvasEdges : public ::testing::TestWithParam<DrawCase> {};

TEST_P(CanvasEdges, PixelRulesAtTheEdges) {
    const DrawCase& c = GetParam();
    // Each case gets its own bitmap, so the pen position left by one case cannot affect another.
    TBitmap b;
    Sheet(b, 6, 4);
    c.draw(b.Canvas());
    EXPECT_EQ(Picture(b), c.expected);
}

INSTANTIATE_TEST_SUITE_P(, CanvasEdges, ::testing::ValuesIn(EdgeCases()),
                         fixtures::CaseNameOfRow());

TEST(Canvas, PenPositionFollowsLineTo) {
    TBitmap b;
    Sheet(b, 3, 3);
    b.Canvas().MoveTo(1, 2);
    EXPECT_EQ(b.Canvas().PenPos(), (vcl::TPoint{1, 2}));
    // The position moves to the end point given, even though it lies outside the 3x3 sheet;
    // clipping affects only what is painted.
    b.Canvas().LineTo(-7, 9);
    EXPECT_EQ(b.Canvas().PenPos(), (vcl::TPoint{-7, 9}));
}

TEST(Canvas, ZeroSizeBitmapsIgnoreDrawing) {
    // Width and height are zeroed separately as well as together, since a bitmap with rows but no
    // columns, or the reverse, could slip past a check on only one of them.
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 5}, std::pair{5, 0}}) {
        TBitmap b;
        b.SetSize(w, h);
        vcl::TCanvas& c = b.Canvas();
        c.FillRect(vcl::Rect(0, 0, 10, 10));
        c.Rectangle(0, 0, 10, 10);
        c.MoveTo(0, 0);
        c.LineTo(10, 10);
        c.LineTo(10, 0);
        c.SetPixel(0, 0, vcl::clRed);
        TBitmap other;
        fixtures::Paint24(other, 2, 2, [](int, int) { return vcl::clRed; });
        c.Draw(0, 0, other);
        // No coordinate is inside an empty bitmap, so even (0, 0) gives the value used for a pixel
        // outside.
        EXPECT_EQ(c.Pixel(0, 0), 0xFFFFFFFFu);
        EXPECT_EQ(b.Width(), w);
        EXPECT_EQ(b.Height(), h);
    }
}

TEST(Canvas, PixelOutsideReadsInvalidAndWritesNothing) {
    TBitmap b;
    Sheet(b, 2, 2);
    // The four points lie just past the left, top, right and bottom edges of the 2x2 sheet.
    for (const auto& [x, y] :
         {std::pair{-1, 0}, std::pair{0, -1}, std::pair{2, 0}, std::pair{0, 2}}) {
        EXPECT_EQ(b.Canvas().Pixel(x, y), 0xFFFFFFFFu);
        b.Canvas().SetPixel(x, y, kPen);
    }
    EXPECT_EQ(Picture(b), (std::vector<std::string>{"..", ".."}));
    // A write inside the sheet shows that the unchanged picture above comes from the range check
    // and not from SetPixel doing nothing.
    b.Canvas().SetPixel(1, 0, RGB(1, 2, 3));
    EXPECT_EQ(b.Canvas().Pixel(1, 0), RGB(1, 2, 3));
}

TEST(Canvas, PixelReadsStoredValuesOfEveryFormat) {
    struct Row {
        vcl::TPixelFormat format;
        // The stored pixel value: a palette index up to 8 bits, packed channels above that. 0x7C00
        // fills the five red bits of 15-bit data and 0x07E0 the six green bits of 16-bit data.
        std::uint32_t raw;
        TColor color;
    };
    const Row rows[] = {
        {vcl::pf1bit, 1, RGB(0, 0, 200)},
        {vcl::pf4bit, 1, RGB(0, 0, 200)},
        {vcl::pf8bit, 0, RGB(9, 8, 7)},
        {vcl::pf8bit, 2, vcl::clBlack},  // beyond the palette
        {vcl::pf15bit, 0x7C00, vcl::clRed},
        {vcl::pf16bit, 0x07E0, vcl::clLime},
        {vcl::pf24bit, 0x010203, RGB(1, 2, 3)},
        {vcl::pf32bit, 0xFF010203, RGB(1, 2, 3)},
    };
    for (const Row& row : rows) {
        TBitmap b;
        b.SetPixelFormat(row.format);
        // Every row gets this two-entry palette, though only the formats up to 8 bits look colours
        // up in it. Index 2 is therefore the first one beyond it.
        b.SetPaletteEntries(std::vector<vcl::TPaletteEntry>{{9, 8, 7, 0}, {0, 0, 200, 0}});
        b.SetSize(3, 2);
        // Fills the half-open range 2 to 3, which is just the last pixel of the lower row, so a
        // mix-up of row or column would read another value.
        vcl::FillPixelValues(b.ScanLine(1), 2, 3, row.raw, b.BitCount());
        EXPECT_EQ(b.Canvas().Pixel(2, 1), row.color) << row.format << " " << row.raw;
    }
}

struct RenderRow {
    const char* name;
    vcl::TPixelFormat format;
    TColor color;
    TColor rendered;
};

// The 8-bit cube has channel steps of 51, so 60, 110, 140 goes to 51, 102, 153. Near-greys may
// land on a closer grey entry instead, such as 31. In 15 bits, 130 is nearest to level 16 of 31,
// which expands to 132, and 3 falls to level 0. Green in 16 bits has 63 steps, so 129 becomes
// level 32, which expands to 130.
const RenderRow kRenderRows[] = {
    {"8 bit cube", vcl::pf8bit, RGB(60, 110, 140), RGB(51, 102, 153)},
    {"8 bit grey ramp", vcl::pf8bit, RGB(30, 31, 29), RGB(31, 31, 31)},
    {"8 bit exact", vcl::pf8bit, RGB(255, 0, 0), RGB(255, 0, 0)},
    {"15 bit", vcl::pf15bit, RGB(130, 3, 255), RGB(132, 0, 255)},
    {"15 bit full", vcl::pf15bit, vcl::clWhite, vcl::clWhite},
    {"16 bit green has 6 bits", vcl::pf16bit, RGB(0, 129, 0), RGB(0, 130, 0)},
    {"1 bit", vcl::pf1bit, RGB(120, 120, 120), vcl::clBlack},
    {"4 bit", vcl::pf4bit, RGB(200, 200, 190), RGB(192, 192, 192)},
    {"32 bit exact", vcl::pf32bit, RGB(1, 2, 3), RGB(1, 2, 3)},
    {"top byte ignored", vcl::pf24bit, 0x80000F0Fu, RGB(15, 15, 0)},
};

class CanvasRendering : public ::testing::TestWithParam<RenderRow> {};

TEST_P(CanvasRendering, ColoursRenderAsTheNearestTheFormatHolds) {
    const RenderRow& row = GetParam();
    // SetPixel, FillRect and LineTo must all round a colour the same way, so each paints the same
    // single pixel in turn.
    for (int way = 0; way < 3; ++way) {
        TBitmap b;
        b.SetPixelFormat(row.format);
        b.SetSize(3, 3);
        vcl::TCanvas& c = b.Canvas();
        // Pen and brush both get the colour, so the line and the fill are comparable with
        // SetPixel.
        c.Pen().Color = row.color;
        c.Brush().Color = row.color;
        if (way == 0) c.SetPixel(1, 1, row.color);
        if (way == 1) c.FillRect(vcl::Rect(1, 1, 2, 2));
        if (way == 2) {
            c.MoveTo(1, 1);
            // The end point is excluded, so this line covers only (1, 1).
            c.LineTo(1, 2);
        }
        EXPECT_EQ(c.Pixel(1, 1), row.rendered) << "way " << way;
    }
}

INSTANTIATE_TEST_SUITE_P(, CanvasRendering, ::testing::ValuesIn(kRenderRows),
                         fixtures::CaseNameOfRow());

TEST(Canvas, DrawCopiesClipsAndConverts) {
    struct Row {
        const char* name;
        vcl::TPixelFormat sourceFormat;
        int x, y;
        std::vector<std::string> expected;
    };
    // The source is 3 x 2: top row pen, pen, brush; bottom row brush, brush, pen.
    const Row rows[] = {
        {"inside", vcl::pf24bit, 1, 1, {"....", ".##o", ".oo#"}},
        {"clipped right and bottom", vcl::pf24bit, 2, 2, {"....", "....", "..##"}},
        {"clipped left and top", vcl::pf24bit, -2, -1, {"#...", "....", "...."}},
        {"from 8 bits", vcl::pf8bit, 0, 0, {"##o.", "oo#.", "...."}},
        {"from 4 bits", vcl::pf4bit, 0, 0, {"##o.", "oo#.", "...."}},
        {"from 15 bits", vcl::pf15bit, 0, 0, {"##o.", "oo#.", "...."}},
        {"from 32 bits", vcl::pf32bit, 1, 0, {".##o", ".oo#", "...."}},
        {"far outside", vcl::pf24bit, INT_MAX, INT_MIN, {"....", "....", "...."}},
    };
    for (const Row& row : rows) {
        TBitmap source;
        fixtures::Paint24(source, 3, 2,
                          [](int x, int y) { return (y == 0) == (x < 2) ? kPen : kBrush; });
        // Black and red are held exactly by each format in the table, so the conversion must not
        // alter the picture, and one set of expected strings serves them all.
        source.SetPixelFormat(row.sourceFormat);
        TBitmap b;
        Sheet(b, 4, 3);
        b.Canvas().Draw(row.x, row.y, source);
        EXPECT_EQ(Picture(b), row.expected) << row.name;
    }
}

TEST(Canvas, DrawIntoOtherFormatsRendersNearest) {
    TBitmap source;
    fixtures::Paint24(source, 2, 1,
                      [](int x, int) { return x ? RGB(130, 3, 255) : RGB(60, 110, 140); });
    TBitmap b15;
    b15.SetPixelFormat(vcl::pf15bit);
    b15.SetSize(2, 1);
    // The destination's format decides the rounding: Draw has to give the same colours here as
    // SetPixel does for these values in the rendering table.
    b15.Canvas().Draw(0, 0, source);
    EXPECT_EQ(b15.Canvas().Pixel(1, 0), RGB(132, 0, 255));
    TBitmap b8;
    b8.SetPixelFormat(vcl::pf8bit);
    b8.SetSize(2, 1);
    b8.Canvas().Draw(0, 0, source);
    EXPECT_EQ(b8.Canvas().Pixel(0, 0), RGB(51, 102, 153));
}

TEST(Canvas, DrawOntoItselfReadsThePictureAsItWas) {
    TBitmap b;
    fixtures::Paint24(b, 4, 1, [](int x, int) { return RGB(static_cast<unsigned>(x), 0, 0); });
    // Shifts the picture right by one over itself. Copying in place from left to right would
    // spread the first pixel over the whole row; the right result is 0, 0, 1, 2, with 3 pushed off
    // the edge.
    b.Canvas().Draw(1, 0, b);
    std::vector<TColor> expected = {RGB(0, 0, 0), RGB(0, 0, 0), RGB(1, 0, 0), RGB(2, 0, 0)};
    EXPECT_EQ(fixtures::Pixels24(b), expected);
}

TEST(Canvas, HandleIsOneDeviceContextWithTheBitmapSelected) {
    // Counted before the bitmap exists and compared after the inner block has destroyed it, so any
    // GDI object left behind changes the totals.
    const vcl::TGdiObjectCounts before = vcl::GdiObjectCounts();
    {
        TBitmap b;
        Sheet(b, 4, 2);
        const vcl::HDC dc = b.Canvas().Handle();
        ASSERT_NE(dc, nullptr);
        // Asking again must return the same context, or objects selected into the first one would
        // be lost to later calls.
        EXPECT_EQ(b.Canvas().Handle(), dc);
        const vcl::HBRUSH brush = vcl::CreateSolidBrush(kBrush);
        const vcl::HGDIOBJ old = vcl::SelectObject(dc, brush);
        // Paints with the brush selected into the context, over columns 1 and 2 of both rows. The
        // result shows in the bitmap at once, because the context draws on the bitmap's own
        // pixels.
        EXPECT_TRUE(vcl::PatBlt(dc, 1, 0, 2, 2, vcl::PATCOPY));
        EXPECT_EQ(Picture(b), (std::vector<std::string>{".oo.", ".oo."}));
        // The old brush goes back first, since a GDI object should not be deleted while it is
        // selected into a device context.
        vcl::SelectObject(dc, old);
        EXPECT_TRUE(vcl::DeleteObject(brush));
        EXPECT_FALSE(vcl::DeleteDC(dc));  // the canvas's own
    }
    EXPECT_EQ(vcl::GdiObjectCounts(), before);
}

}  // namespace
