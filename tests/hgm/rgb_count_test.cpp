/*
 * Checks hgm::GetRGBCount against a slow count that ticks off each colour in a table of all 24-bit
 * values. Functions build tables of cases, each with a name, a function that fills a new bitmap,
 * and a count, or -1 where only the slow count can tell. CountTable::Check builds the bitmap,
 * takes the slow count from a converted copy, and compares the function under test with it. The
 * suites differ only in their tables. A last test makes sure that counting leaves a palette bitmap
 * as it was.
 */
#include "hgm/rgb_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "case_name.h"
#include "vcl/bitmap.h"
#include "vcl/canvas.h"
#include "vcl/color.h"
#include "vcl/palette.h"
#include "vcl/pixel_format.h"

namespace {

using vcl::TBitmap;
using vcl::TColor;

// Writes colour(x, y) into every pixel of a pf24bit or pf32bit bitmap, bytes blue, green, red.
template <class Colour>
void Paint(TBitmap& bmp, const Colour& colour) {
    const int step = bmp.PixelFormat() == vcl::pf32bit ? 4 : 3;
    const int w = bmp.Width(), h = bmp.Height();
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const TColor c = colour(x, y);
            row[x * step] = vcl::GetBValue(c);
            row[x * step + 1] = vcl::GetGValue(c);
            row[x * step + 2] = vcl::GetRValue(c);
        }
    }
}

template <class Colour>
void Make24(TBitmap& bmp, int w, int h, const Colour& colour) {
    // Paint takes its step from the bitmap's format, so the format has to be set before it. With a
    // width or height of 0 its loops write no pixel.
    bmp.SetPixelFormat(vcl::pf24bit);
    bmp.SetSize(w, h);
    Paint(bmp, colour);
}

// Odd multipliers permute the 24-bit values: every pixel gets its own colour, spread widely.
TColor Distinct(int x, int y, int w) {
    // y * w + x numbers the pixels only if w is the picture's width, and colours stay different
    // only up to 2^24 pixels. Pixel 0 gets 0, pixel 1 gets 0x3779B1, the multiplier's low 24 bits.
    return (static_cast<std::uint32_t>(y * w + x) * 2654435761u) & 0xFFFFFFu;
}

// Colours drawn from a narrow range so that the picture holds many repeats.
struct Noise {
    std::uint32_t seed;
    std::uint32_t mask;
    // Depends on seed, mask and position alone, so a picture comes out the same in each run. The
    // unsigned products wrap by definition. The mask caps the colours: 0x0F0F0F keeps 12 bits, so
    // at most 4096.
    TColor operator()(int x, int y) const {
        std::uint32_t v = seed * 0x9E3779B9u + static_cast<std::uint32_t>(y) * 1000003u +
                          static_cast<std::uint32_t>(x);
        v = (v ^ (v >> 16)) * 0x7FEB352Du;
        v = (v ^ (v >> 15)) * 0x846CA68Bu;
        return (v ^ (v >> 16)) & mask;
    }
};

// The count taken plainly: every pixel of a 24-bit copy, each colour ticked off once.
int ReferenceCount(const TBitmap& source) {
    // The format change is made on a copy, so the caller's bitmap keeps its format for the
    // function under test to read.
    TBitmap copy;
    copy.Assign(source);
    copy.SetPixelFormat(vcl::pf24bit);
    std::vector<bool> seen(std::size_t{1} << 24);
    int count = 0;
    for (int y = 0; y < copy.Height(); ++y) {
        const std::uint8_t* row = std::as_const(copy).ScanLine(y);
        for (int x = 0; x < copy.Width(); ++x) {
            const TColor key = vcl::RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
            if (!seen[key]) {
                seen[key] = true;
                ++count;
            }
        }
    }
    return count;
}

// One row of a count table: a picture, and its count where the picture fixes it.
struct CountCase {
    std::string name;
    std::function<void(TBitmap&)> build;
    int expected;  // -1: only the reference decides
};

// Each table is a suite of its own, one test per picture.
class CountTable : public ::testing::TestWithParam<CountCase> {
  protected:
    void Check() const {
        const CountCase& c = GetParam();
        TBitmap bmp;
        c.build(bmp);
        // Taken before GetRGBCount runs, so nothing that call might do to the bitmap can alter the
        // reference.
        const int reference = ReferenceCount(bmp);
        if (c.expected >= 0) {
            EXPECT_EQ(reference, c.expected) << "fixture or reference is off";
        }
        EXPECT_EQ(hgm::GetRGBCount(bmp), reference);
    }
};

const TColor kA = 0x123456, kB = 0x654321;

std::vector<CountCase> SimplePictures() {
    const auto sized = [](int w, int h) {
        return [w, h](TBitmap& b) { Make24(b, w, h, [](int, int) { return kA; }); };
    };
    return {
        {"new bitmap", [](TBitmap&) {}, 0},
        {"0x0", sized(0, 0), 0},
        {"0x5", sized(0, 5), 0},
        {"5x0", sized(5, 0), 0},
        {"1x1", sized(1, 1), 1},
        {"one colour", sized(37, 11), 1},
        {"2x2 A/B",
         [](TBitmap& b) { Make24(b, 2, 2, [](int x, int y) { return (x == y) ? kA : kB; }); }, 2},
        {"all distinct 64x64",
         [](TBitmap& b) { Make24(b, 64, 64, [](int x, int y) { return Distinct(x, y, 64); }); },
         64 * 64},
        {"all distinct 1024x1024",
         [](TBitmap& b) {
             Make24(b, 1024, 1024, [](int x, int y) { return Distinct(x, y, 1024); });
         },
         1024 * 1024},
        {"every value of one channel",
         [](TBitmap& b) {
             // Both rows hold the same 256 blues, so 512 pixels make 256 colours.
             Make24(b, 256, 2, [](int x, int) { return vcl::RGB(0, 0, static_cast<unsigned>(x)); });
         },
         256},
    };
}

// A parameterised suite runs every test of its class with every table instantiated for it, so each
// table gets a class of its own; with a shared one, all tables would run under all the tests.
class RGBCountSimple : public CountTable {};
TEST_P(RGBCountSimple, SizesAndSimplePictures) {
    Check();
}
INSTANTIATE_TEST_SUITE_P(, RGBCountSimple, ::testing::ValuesIn(SimplePictures()),
                         fixtures::CaseNameOfRow());

std::string Hex(TColor c) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", c);
    return text;
}

// One channel differs by 1 in each pair, so a count that drops low bits would merge most of them.
// 0x7F and 0x80 have no bit in common.
std::vector<CountCase> OneLevelApart() {
    const std::pair<TColor, TColor> pairs[] = {
        {0x000000, 0x000001}, {0x000000, 0x000100}, {0x000000, 0x010000},
        {0xFFFFFF, 0xFFFFFE}, {0xFFFFFF, 0xFEFFFF}, {0x7F7F7F, 0x7F807F},
    };
    std::vector<CountCase> cases;
    for (const auto& pair : pairs) {
        const TColor a = pair.first, b = pair.second;
        cases.push_back({Hex(a) + "/" + Hex(b),
                         [a, b](TBitmap& bmp) {
                             // The colours run a, b, a: counting changes from one pixel to the
                             // next would give 3, not 2.
                             Make24(bmp, 3, 1, [a, b](int x, int) { return x == 1 ? b : a; });
                         },
                         2});
    }
    return cases;
}

class RGBCountOneLevelApart : public CountTable {};
TEST_P(RGBCountOneLevelApart, IsAnotherColour) {
    Check();
}
INSTANTIATE_TEST_SUITE_P(, RGBCountOneLevelApart, ::testing::ValuesIn(OneLevelApart()),
                         fixtures::CaseNameOfRow());

// Sorted keys up to 16K pixels, then one walk over the full colour set; both sides of the step,
// and sizes around the steps of earlier versions.
std::vector<CountCase> PictureSizes() {
    std::vector<CountCase> cases;
    // 128 * 128 = 16384 is 16K itself and 16385 the first size above. 1024 * 512 = 524288 is 2^19,
    // with 524287 and 524289 on either side.
    const std::pair<int, int> sizes[] = {{128, 128},  {16385, 1},  {201, 199}, {640, 480},
                                         {1024, 511}, {1024, 512}, {723, 725}, {725, 724},
                                         {524287, 1}, {1, 524289}};
    std::uint32_t seed = 1;
    for (const auto& size : sizes) {
        const int w = size.first, h = size.second;
        cases.push_back({std::to_string(w) + "x" + std::to_string(h),
                         [w, h, seed](TBitmap& b) {
                             Make24(b, w, h, Noise{seed, 0x1F3F1F});
                         },
                         -1});
        ++seed;
    }
    // Rows are walked in four bands side by side, with the rows left over after them.
    for (const int w : {1, 2, 5, 9}) {
        // Heights 4 and 8 split into four with none left over, 5 leaves one row, 7 and 11 leave
        // three, and 1 and 3 are fewer than four.
        for (const int h : {1, 3, 4, 5, 7, 8, 11}) {
            cases.push_back(
                {std::to_string(w) + "x" + std::to_string(h),
                 [w, h](TBitmap& b) {
                     Make24(b, w, h, Noise{100u + static_cast<std::uint32_t>(w * h), 0x0F0F0F});
                 },
                 -1});
        }
    }
    return cases;
}

class RGBCountPictureSize : public CountTable {};
TEST_P(RGBCountPictureSize, EveryWayOfCountingByPictureSize) {
    Check();
}
INSTANTIATE_TEST_SUITE_P(, RGBCountPictureSize, ::testing::ValuesIn(PictureSizes()),
                         fixtures::CaseNameOfRow());

std::vector<CountCase> OtherFormats() {
    const auto palette8 = [](std::vector<TColor> colours, std::vector<int> indices) {
        return [colours, indices](TBitmap& b) {
            b.SetPixelFormat(vcl::pf8bit);
            b.SetSize(static_cast<int>(indices.size()), 2);
            std::vector<vcl::TPaletteEntry> entries;
            for (const TColor c : colours) entries.push_back(vcl::ToPaletteEntry(c));
            b.SetPaletteEntries(entries);
            for (int y = 0; y < 2; ++y) {
                std::uint8_t* row = b.ScanLine(y);
                for (std::size_t x = 0; x < indices.size(); ++x) {
                    row[x] = static_cast<std::uint8_t>(indices[x]);
                }
            }
        };
    };
    // SetPixel leaves it to the bitmap to turn a colour into its own format, so one builder serves
    // them all. Formats with few bits merge colours, hence the -1 in these rows.
    const auto painted = [](vcl::TPixelFormat format, std::uint32_t seed) {
        return [format, seed](TBitmap& b) {
            b.SetPixelFormat(format);
            b.SetSize(13, 7);
            const Noise colour{seed, 0xFFFFFF};
            for (int y = 0; y < 7; ++y) {
                for (int x = 0; x < 13; ++x) b.Canvas().SetPixel(x, y, colour(x, y));
            }
        };
    };
    // In the first row entries 0 and 1 are both kA, so counting indices would give 2 where 1 is
    // right; in the second, five entries are defined but only 3 and 4 are used.
    return {
        {"palette duplicates", palette8({kA, kA, kB}, {0, 1, 1, 0, 1}), 1},
        {"unused entries", palette8({kA, kB, 0x111111, 0x222222, 0x333333}, {3, 4, 3, 3}), 2},
        {"palette, every entry used", palette8({kA, kB, 0x111111}, {0, 1, 2, 2, 1, 0}), 3},
        {"32-bit fourth byte ignored",
         [](TBitmap& b) {
             b.SetPixelFormat(vcl::pf32bit);
             b.SetSize(16, 16);
             Paint(b, [](int, int) { return kA; });
             for (int y = 0; y < 16; ++y) {
                 // x * 16 + y gives each of the 256 pixels a different fourth byte; counting all
                 // four bytes would find 256 colours.
                 for (int x = 0; x < 16; ++x) b.ScanLine(y)[4 * x + 3] = std::uint8_t(x * 16 + y);
             }
         },
         1},
        {"device", painted(vcl::pfDevice, 7), -1},
        {"1 bit", painted(vcl::pf1bit, 8), -1},
        {"4 bit", painted(vcl::pf4bit, 9), -1},
        {"15 bit", painted(vcl::pf15bit, 10), -1},
        {"16 bit", painted(vcl::pf16bit, 11), -1},
        {"32 bit", painted(vcl::pf32bit, 12), -1},
    };
}

class RGBCountOtherFormats : public CountTable {};
TEST_P(RGBCountOtherFormats, CountTheirColours) {
    Check();
}
INSTANTIATE_TEST_SUITE_P(, RGBCountOtherFormats, ::testing::ValuesIn(OtherFormats()),
                         fixtures::CaseNameOfRow());

TEST(RGBCount, LeavesTheSourceAsItWas) {
    TBitmap bmp;
    bmp.SetPixelFormat(vcl::pf8bit);
    bmp.SetSize(4, 4);
    const std::vector<vcl::TPaletteEntry> entries = {vcl::ToPaletteEntry(kA),
                                                     vcl::ToPaletteEntry(kB)};
    bmp.SetPaletteEntries(entries);
    // One pixel points at kB while the others stay at entry 0. A count that converted the caller's
    // bitmap in place would show in the checks below.
    bmp.ScanLine(1)[2] = 1;
    EXPECT_EQ(hgm::GetRGBCount(bmp), 2);
    EXPECT_EQ(bmp.PixelFormat(), vcl::pf8bit);
    EXPECT_EQ(bmp.PaletteEntries(), entries);
    EXPECT_EQ(std::as_const(bmp).ScanLine(1)[2], 1);
    EXPECT_EQ(std::as_const(bmp).ScanLine(1)[1], 0);
}

}  // namespace
