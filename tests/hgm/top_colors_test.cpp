/*
 * Compares hgm::FindTopColors with a plain tally kept in a std::map. Each TopCase paints a 24-bit
 * picture from a colour function, Reference ranks its colours, and the parameterised test asks for
 * lists of several lengths and expects each to be the head of that ranking. Further tests use
 * pictures counted by hand: runs around multiples of 256 pixels, palette and 32-bit bitmaps, and a
 * bitmap with no size. Colours are ranked and compared as 0xRRGGBB, so Reference passes each
 * TColor through RgbOf first.
 */
#include "hgm/top_colors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "bitmap_fixtures.h"
#include "hgm/rgb_count.h"
#include "vcl/bitmap.h"
#include "vcl/color.h"
#include "vcl/palette.h"
#include "vcl/pixel_format.h"

namespace {

using hgm::ColorCount;
using vcl::TBitmap;
using vcl::TColor;

// Goes through the channel accessors, so the result has red on top whatever the byte order inside
// TColor: RGB(10, 20, 30) gives 0x0A141E.
std::uint32_t RgbOf(TColor c) {
    return (std::uint32_t{vcl::GetRValue(c)} << 16) | (std::uint32_t{vcl::GetGValue(c)} << 8) |
           vcl::GetBValue(c);
}

// Every colour of the picture's 24-bit copy with its pixels, best first: more pixels, then the
// lower 0xRRGGBB value.
std::vector<ColorCount> Reference(const TBitmap& source) {
    // The conversion to 24 bits happens on a copy, so the bitmap handed to FindTopColors
    // afterwards still has its own format.
    TBitmap copy;
    copy.Assign(source);
    copy.SetPixelFormat(vcl::pf24bit);
    std::map<std::uint32_t, std::uint64_t> tally;
    for (const TColor c : fixtures::Pixels24(copy)) ++tally[RgbOf(c)];
    std::vector<ColorCount> all;
    for (const auto& [rgb, count] : tally) all.push_back({rgb, count});
    // The map holds each colour once, so no two entries compare equal and the unstable std::sort
    // can give only one order.
    std::sort(all.begin(), all.end(), [](const ColorCount& a, const ColorCount& b) {
        return a.count != b.count ? a.count > b.count : a.color < b.color;
    });
    return all;
}

// vcl::RGB of int levels, as the painting lambdas compute them.
constexpr vcl::TColor Rgb(int red, int green, int blue) noexcept {
    return vcl::RGB(static_cast<unsigned>(red), static_cast<unsigned>(green),
                    static_cast<unsigned>(blue));
}

struct TopCase {
    std::string name;
    int width, height;
    std::function<TColor(int x, int y)> colorAt;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of the struct's raw bytes.
void PrintTo(const TopCase& c, std::ostream* os) {
    *os << c.name;
}

// Scrambles a pixel's index into a repeatable pseudo-random value, so a failing picture can be
// painted again. Each step can be undone (a shifted xor, or a multiplication by an odd number), so
// different indices never give the same 32-bit value; repeats arise only from the callers' % and
// masks.
std::uint32_t Mix(std::uint32_t v) {
    v = (v ^ (v >> 16)) * 0x7FEB352Du;
    v = (v ^ (v >> 15)) * 0x846CA68Bu;
    return v ^ (v >> 16);
}

std::vector<TopCase> Cases() {
    return {
        {"flat", 5, 3, [](int, int) { return vcl::RGB(10, 20, 30); }},
        {"two_colours", 6, 4,
         [](int x, int) { return x < 3 ? vcl::RGB(1, 2, 3) : vcl::RGB(250, 0, 9); }},
        {"ramp_all_ties", 256, 1, [](int x, int) { return Rgb(x, 255 - x, x / 2); }},
        {"odd_width_last_pixel", 7, 5,
         [](int x, int y) { return Rgb(x * 30, y, x == 6 ? 255 : 0); }},
        // The largest picture that is sorted, its keys over all 24 bits.
        {"sorted_largest", 256, 256,
         [](int x, int y) {
             const std::uint32_t v = Mix(static_cast<std::uint32_t>(y * 256 + x));
             // About a third of the pixels share the 40 values 0 to 39, roughly 546 pixels each;
             // the others scatter over 24 bits. Long runs of equal keys and near-unique ones thus
             // meet in one picture.
             return static_cast<TColor>(v % 3 == 0 ? (v >> 8) % 40 : v & 0xFFFFFFu);
         }},
        // Past the size that is sorted: the counters, and colours of 256 pixels and more.
        {"table_few_colours", 400, 300,
         [](int x, int y) { return Rgb((x / 50) * 30, (y / 100) * 60, 7); }},
        {"table_many_repeats", 333, 257,
         [](int x, int y) {
             const std::uint32_t v = Mix(static_cast<std::uint32_t>(y * 333 + x));
             // The product is at most 4999 * 3353 = 16761647, below 2^24, so the mask cuts nothing
             // and each remainder keeps a colour of its own: up to 5000 colours over 85581 pixels,
             // about 17 pixels each.
             return static_cast<TColor>((v % 5000) * 3353u & 0xFFFFFFu);
         }},
        {"table_wide_spread", 1000, 70,
         [](int x, int y) {
             const std::uint32_t v = Mix(static_cast<std::uint32_t>(y * 1000 + x));
             // Roughly one pixel in seven is white, some 10000 of the 70000, against a wide
             // scatter of colours with few pixels each.
             return static_cast<TColor>(v % 7 == 0 ? 0x00FFFFFFu : v & 0xFFFFFFu);
         }},
    };
}

class TopColorsAgainstATally : public testing::TestWithParam<TopCase> {};

TEST_P(TopColorsAgainstATally, EveryLengthOfListIsTheTallysHead) {
    const TopCase& c = GetParam();
    TBitmap bmp;
    fixtures::Paint24(bmp, c.width, c.height, c.colorAt);
    const auto all = Reference(bmp);
    // Zero asks for the totals alone, and all.size() + 5 asks for more colours than exist, which
    // must give a shorter list and no filler.
    for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{10},
                                all.size(), all.size() + 5}) {
        SCOPED_TRACE(n);
        const hgm::TopColors top = hgm::FindTopColors(bmp, n);
        EXPECT_EQ(top.pixels, static_cast<std::uint64_t>(c.width * c.height));
        // The totals describe the whole picture, so they must be the same for each n, including 0.
        EXPECT_EQ(top.distinct, static_cast<std::int32_t>(all.size()));
        EXPECT_EQ(top.distinct, hgm::GetRGBCount(bmp));
        const std::vector<ColorCount> want(
            all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(n, all.size())));
        EXPECT_EQ(top.top, want);
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, TopColorsAgainstATally, testing::ValuesIn(Cases()),
                         [](const auto& param) { return param.param.name; });

// Counts right at the 8-bit counters' wrap: 255, 256, 257 and 512 pixels, in a picture large
// enough for the table.
TEST(TopColors, CountsAcrossTheCountersWrap) {
    // The runs add up to 1281 pixels. Kept in 8 bits alone, 256 and 512 would both read 0 and 257
    // would read 1, so a lost carry changes the ranking as well as the counts.
    const std::vector<std::pair<std::uint32_t, int>> runs = {
        {0x000001, 255}, {0x000002, 256}, {0x000003, 257}, {0x010000, 512}, {0xFFFFFF, 1}};
    TBitmap bmp;
    int total = 0;
    for (const auto& run : runs) total += run.second;
    const int width = 300;
    const int height = 300;
    ASSERT_LT(total, width * height);
    fixtures::Paint24(bmp, width, height, [&](int x, int y) {
        int at = y * width + x;
        // Lays the runs end to end in row order by taking each run's length off the index. Pixel
        // 300 is past the first 255, leaving 45, which is under 256, so it gets 0x000002.
        for (const auto& [rgb, count] : runs) {
            if (at < count) return vcl::RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
            at -= count;
        }
        return vcl::RGB(0x80, 0x80, 0x80);
    });
    const auto top = hgm::FindTopColors(bmp, 6);
    const std::vector<ColorCount> want = {
        {0x808080, std::uint64_t(width * height - total)},
        {0x010000, 512},
        {0x000003, 257},
        {0x000002, 256},
        {0x000001, 255},
        {0xFFFFFF, 1},
    };
    EXPECT_EQ(top.top, want);
    EXPECT_EQ(top.distinct, 6);
}

TEST(TopColors, PalettePicturesAreCountedByColourAndTheFourthByteIgnored) {
    // Two indices of one colour are one colour.
    TBitmap palette;
    palette.SetPixelFormat(vcl::pf8bit);
    palette.SetSize(4, 2);
    const std::vector<vcl::TPaletteEntry> entries = {vcl::ToPaletteEntry(Rgb(9, 8, 7)),
                                                     vcl::ToPaletteEntry(Rgb(9, 8, 7)),
                                                     vcl::ToPaletteEntry(Rgb(1, 1, 1))};
    palette.SetPaletteEntries(entries);
    for (int y = 0; y < 2; ++y) {
        std::uint8_t* row = palette.ScanLine(y);
        // Each row holds the indices 0, 1, 0, 2. Indices 0 and 1 share a colour, so two rows give
        // 6 pixels of 0x090807 and 2 of 0x010101.
        for (int x = 0; x < 4; ++x) row[x] = static_cast<std::uint8_t>(x < 3 ? x % 2 : 2);
    }
    EXPECT_EQ(hgm::FindTopColors(palette, 5).top,
              (std::vector<ColorCount>{{0x090807, 6}, {0x010101, 2}}));

    TBitmap wide;
    wide.SetPixelFormat(vcl::pf32bit);
    wide.SetSize(3, 1);
    std::uint8_t* row = wide.ScanLine(0);
    for (int x = 0; x < 3; ++x) {
        // Bytes lie as blue, green, red, so 5, 6, 7 read as 0x070605. The fourth byte runs 0, 100,
        // 200; were it part of the key, three colours would come out instead of one.
        row[4 * x] = 5;
        row[4 * x + 1] = 6;
        row[4 * x + 2] = 7;
        row[4 * x + 3] = static_cast<std::uint8_t>(x * 100);
    }
    EXPECT_EQ(hgm::FindTopColors(wide, 5).top, (std::vector<ColorCount>{{0x070605, 3}}));
}

TEST(TopColors, AnEmptyBitmapHasNone) {
    TBitmap empty;
    const auto top = hgm::FindTopColors(empty, 10);
    EXPECT_EQ(top.pixels, 0u);
    EXPECT_EQ(top.distinct, 0);
    EXPECT_TRUE(top.top.empty());
}

TEST(TopColors, LeavesTheSourceAsItWas) {
    TBitmap bmp;
    fixtures::Paint24(bmp, 3, 1, [](int x, int) { return Rgb(x, x, x); });
    // With an 8-bit source, a conversion to 24 bits done in place would show as a changed
    // PixelFormat().
    bmp.SetPixelFormat(vcl::pf8bit);
    const auto before = bmp.PixelFormat();
    hgm::FindTopColors(bmp, 2);
    EXPECT_EQ(bmp.PixelFormat(), before);
}

}  // namespace

namespace {

// The field's old name stays for code written against it: the same value under both names.
TEST(ColorCountField, TheOldNameReadsAndWritesTheColour) {
    hgm::ColorCount c{0x123456, 7};
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
    EXPECT_EQ(c.rgb, 0x123456U);
    // The write must reach color and leave count at 7, which the last comparison checks.
    c.rgb = 0xABCDEF;
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    EXPECT_EQ(c.color, 0xABCDEFU);
    EXPECT_EQ(c, (hgm::ColorCount{0xABCDEF, 7}));
}

}  // namespace
