#include "hgm/gradation.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "histogram_bitmaps.h"
#include "vcl/bitmap.h"
#include "vcl/canvas.h"
#include "vcl/color.h"
#include "vcl/gdi.h"
#include "vcl/pixel_format.h"

namespace {

using histogram_test::MakePicture;
using histogram_test::PixelProbe;
using vcl::TBitmap;
using vcl::TColor;

constexpr TColor kUntouched = 0x123457;  // a colour no gradient below paints

// A pf24bit target of w x h pixels in a colour the gradient must replace. Its device context is
// made now, so that a call's balance of device-context objects shows only what the call made.
void MakeTarget(TBitmap& target, int w, int h, vcl::TPixelFormat format = vcl::pf24bit) {
    MakePicture(
        target, w, h, [](int, int) { return kUntouched; }, format);
    target.Canvas().Handle();
}

// Paints and checks that the call released everything it created.
void Paint(TBitmap& target, TColor start, TColor end, hgm::TNewGradStyle style) {
    const vcl::TGdiObjectCounts before = vcl::GdiObjectCounts();
    hgm::MakeGradation(target, start, end, style);
    EXPECT_EQ(vcl::GdiObjectCounts(), before);
}

// Red level of every column of row y (vertical) or of every row in column x (horizontal).
std::vector<int> RedAlong(const TBitmap& bmp, hgm::TNewGradStyle style, int across) {
    const PixelProbe px(bmp);
    std::vector<int> levels;
    const int n = style == hgm::gsVertical ? px.Width() : px.Height();
    for (int i = 0; i < n; ++i) {
        levels.push_back(vcl::GetRValue(style == hgm::gsVertical ? px(i, across) : px(across, i)));
    }
    return levels;
}

// The chart strip: bands 127 and 254 are two columns wide, so columns 128 and 256 repeat the
// level before them and level 255 appears nowhere.
int StripLevel(int column) {
    if (column <= 127) return column;
    if (column == 128) return 127;
    if (column <= 255) return column - 1;
    return 254;
}

TEST(MakeGradation, ChartStripInEachChannelColour) {
    struct Row {
        TColor end;
        TColor (*colour)(unsigned level);
    };
    const Row rows[] = {
        {0x0000FF, [](unsigned v) { return vcl::RGB(v, 0, 0); }},
        {0x00FF00, [](unsigned v) { return vcl::RGB(0, v, 0); }},
        {0xFF0000, [](unsigned v) { return vcl::RGB(0, 0, v); }},
        {0xFFFFFF, [](unsigned v) { return vcl::RGB(v, v, v); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.end);
        TBitmap strip;
        MakeTarget(strip, 257, 8);
        Paint(strip, vcl::clBlack, r.end, hgm::gsVertical);
        ASSERT_EQ(strip.Width(), 257);
        ASSERT_EQ(strip.Height(), 8);
        const PixelProbe px(strip);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 257; ++x) {
                ASSERT_EQ(px(x, y), r.colour(static_cast<unsigned>(StripLevel(x))))
                    << "x=" << x << " y=" << y;
            }
        }
    }
}

// Bands as seen along the graded edge: with black to red, band i has red level i.
TEST(MakeGradation, NarrowEdgesShowTheHighestBandStartingAtOrBefore) {
    struct Row {
        int size;
        std::vector<int> firstBands;  // the bands of the first edges pixels
        int lastBand;
    };
    std::vector<int> identity(255);
    std::iota(identity.begin(), identity.end(), 0);
    std::vector<int> upTo253(identity.begin(), identity.begin() + 254);
    const Row rows[] = {
        {1, {254}, 254},          {2, {127, 254}, 254},
        {3, {84, 169, 254}, 254}, {5, {50, 101, 152, 203, 254}, 254},
        {100, {2}, 254},          {255, identity, 254},
        {256, upTo253, 254},
    };
    for (const hgm::TNewGradStyle style : {hgm::gsVertical, hgm::gsHorizontal}) {
        for (const auto& r : rows) {
            SCOPED_TRACE("style " + std::to_string(style) + ", size " + std::to_string(r.size));
            TBitmap target;
            // The other edge is 3 pixels, and every pixel across it must agree.
            if (style == hgm::gsVertical) {
                MakeTarget(target, r.size, 3);
            } else {
                MakeTarget(target, 3, r.size);
            }
            Paint(target, vcl::clBlack, 0x0000FF, style);
            for (int across = 0; across < 3; ++across) {
                const std::vector<int> levels = RedAlong(target, style, across);
                ASSERT_EQ(static_cast<int>(levels.size()), r.size);
                for (std::size_t i = 0; i < r.firstBands.size(); ++i) {
                    EXPECT_EQ(levels[i], r.firstBands[i]) << "pixel " << i;
                }
                EXPECT_EQ(levels.back(), r.lastBand);
            }
            // Green and blue stay 0, so the bands are pure reds.
            const PixelProbe px(target);
            EXPECT_EQ(px(0, 0) & 0xFFFF00u, 0u);
        }
    }
}

// Band colours on a 255-wide target, one column per band.
TEST(MakeGradation, BandColoursByRepeatedSubtraction) {
    struct Row {
        std::string name;
        TColor start, end;
        std::vector<std::pair<int, TColor>> bands;  // band, its colour
    };
    const Row rows[] = {
        {"start equals end", 0x336699, 0x336699, {{0, 0x336699}, {127, 0x336699}, {254, 0x336699}}},
        {"red down to black", 0x0000FF, 0x000000, {{0, 0x0000FF}, {1, 0x0000FE}, {254, 0x000001}}},
        // The running level lies just below 20 at band 51.
        {"black to red 100",
         0x000000,
         0x000064,
         {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {51, 19}, {254, 99}}},
        {"top byte ignored in start", 0x8000000F, 0x0000000F, {{0, 0x00000F}, {254, 0x00000F}}},
        {"top byte ignored in end", 0x00000000, 0x800000FF, {{0, 0}, {200, 200}, {254, 254}}},
        {"channels step apart", 0x00FF00, 0xFF0000, {{0, 0x00FF00}, {254, vcl::RGB(0, 1, 254)}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TBitmap target;
        MakeTarget(target, 255, 2);
        Paint(target, r.start, r.end, hgm::gsVertical);
        const PixelProbe px(target);
        for (const auto& [band, colour] : r.bands) {
            EXPECT_EQ(px(band, 0), colour) << "band " << band;
            EXPECT_EQ(px(band, 1), colour) << "band " << band;
        }
        if (r.start == r.end) {
            for (int x = 0; x < 255; ++x) ASSERT_EQ(px(x, 1), r.start) << "x=" << x;
        }
    }
}

// Every call makes 255 brushes, one alive at a time, on one working surface. A style outside
// the enumeration paints no band, and the final copy still replaces the whole target with the
// working bitmap's untouched content.
TEST(MakeGradation, BrushesOneAtATimeAndStylesOutsideTheEnumeration) {
    struct Row {
        int style;
        bool paintsBands;
    };
    const Row rows[] = {
        {hgm::gsVertical, true}, {hgm::gsHorizontal, true}, {2, false}, {255, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.style);
        TBitmap target;
        MakeTarget(target, 30, 4);
        target.Canvas().Brush().Color = kUntouched;  // what the preliminary fill paints
        const vcl::TGdiObjectCounts live = vcl::GdiObjectCounts();
        vcl::ResetGdiObjectPeaks();
        Paint(target, 0x00FF00, 0x00FF00, static_cast<hgm::TNewGradStyle>(r.style));
        const vcl::TGdiObjectStats stats = vcl::GdiObjectStats();
        EXPECT_EQ(stats.Created.Brushes, 255);
        EXPECT_EQ(stats.PeakLive.Brushes, live.Brushes + 1);
        EXPECT_EQ(stats.Created.DeviceContexts, 1);
        EXPECT_EQ(stats.Created.Bitmaps, 1);
        const PixelProbe px(target);
        const TColor first = px(0, 0);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 30; ++x) {
                ASSERT_NE(px(x, y), kUntouched) << "x=" << x << " y=" << y;
                if (r.paintsBands) {
                    ASSERT_EQ(px(x, y), 0x00FF00u) << "x=" << x << " y=" << y;
                } else {
                    ASSERT_NE(px(x, y), 0x00FF00u) << "x=" << x << " y=" << y;
                    ASSERT_EQ(px(x, y), first) << "x=" << x << " y=" << y;
                }
            }
        }
    }
}

TEST(MakeGradation, EmptyTargetsAreLeftAsTheyAre) {
    const int sizes[][2] = {{0, 0}, {0, 7}, {7, 0}};
    for (const hgm::TNewGradStyle style : {hgm::gsVertical, hgm::gsHorizontal}) {
        for (const auto& s : sizes) {
            SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
            TBitmap target;
            MakeTarget(target, s[0], s[1]);
            EXPECT_NO_THROW(Paint(target, vcl::clBlack, vcl::clWhite, style));
            EXPECT_EQ(target.Width(), s[0]);
            EXPECT_EQ(target.Height(), s[1]);
        }
    }
}

// Formats that cannot hold every band colour get the nearest ones; the picture keeps its size
// and format, band 0 stays black, and the formats with 8 bits per channel are exact.
TEST(MakeGradation, EveryTargetFormatKeepsItsSizeAndFormat) {
    const vcl::TPixelFormat formats[] = {vcl::pf1bit,  vcl::pf4bit,  vcl::pf8bit, vcl::pf15bit,
                                         vcl::pf16bit, vcl::pf24bit, vcl::pf32bit};
    for (const auto format : formats) {
        SCOPED_TRACE(static_cast<int>(format));
        TBitmap target;
        MakeTarget(target, 255, 6, format);
        Paint(target, vcl::clBlack, 0x0000FF, hgm::gsVertical);
        EXPECT_EQ(target.Width(), 255);
        EXPECT_EQ(target.Height(), 6);
        EXPECT_EQ(target.PixelFormat(), format);
        const PixelProbe px(target);
        EXPECT_EQ(px(0, 0), vcl::clBlack);
        if (format == vcl::pf24bit || format == vcl::pf32bit) {
            EXPECT_EQ(px(254, 5), vcl::RGB(254, 0, 0));
        }
    }
}

}  // namespace
