/*
 * Tests the search for the k colours that best stand for a picture, from colour counts gathered in
 * DominantColorBins to a list with pixel counts and shares. The table covers few colours, near
 * colours that join and no pixels at all; further tests cover the limits on k, the agreement of
 * merged parts with a single pass, and the Lab conversion.
 */
#include "hgm/dominant_colors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "case_name.h"

namespace {

using hgm::DominantColor;
using hgm::DominantColorBins;

struct Pixels {
    std::uint32_t rgb;
    std::uint64_t count;
};

DominantColorBins BinsOf(const std::vector<Pixels>& pixels) {
    DominantColorBins bins;
    // Counts of a repeated colour add up: OneForAll adds white twice and expects a single colour
    // of 2 pixels.
    for (const Pixels& p : pixels) bins.AddColor(p.rgb, p.count);
    return bins;
}

struct DominantRow {
    std::string name;
    std::vector<Pixels> pixels;
    int k;
    std::vector<DominantColor> expected;
};

class DominantColors : public ::testing::TestWithParam<DominantRow> {};

TEST_P(DominantColors, StandForThePicture) {
    const DominantRow& row = GetParam();
    EXPECT_EQ(hgm::FindDominantColors(BinsOf(row.pixels), row.k), row.expected);
}

// The shares are eighths or 1.0, which doubles hold exactly: 5 of 8 pixels is 0.625. In
// NearColoursJoin the equal weights of 0x000000 and 0x020202 average to 0x010101, and 6 of 8
// pixels is 0.75.
INSTANTIATE_TEST_SUITE_P(
    Rows, DominantColors,
    ::testing::Values(
        // As many colours as asked for: each exactly, by share.
        DominantRow{"FewColoursExactly",
                    {{0xFF0000, 2}, {0x0000FF, 5}, {0x00FF00, 1}},
                    3,
                    {{0x0000FF, 5, 0.625}, {0xFF0000, 2, 0.25}, {0x00FF00, 1, 0.125}}},
        DominantRow{"FewerColoursThanAsked", {{0x123456, 4}}, 5, {{0x123456, 4, 1.0}}},
        // Two near blacks and a white into two: the blacks join, the white stays.
        DominantRow{"NearColoursJoin",
                    {{0x000000, 3}, {0x020202, 3}, {0xFFFFFF, 2}},
                    2,
                    {{0x010101, 6, 0.75}, {0xFFFFFF, 2, 0.25}}},
        DominantRow{"OneForAll", {{0xFFFFFF, 1}, {0xFFFFFF, 1}}, 1, {{0xFFFFFF, 2, 1.0}}},
        DominantRow{"NoPixels", {}, 4, {}}),
    fixtures::CaseNameOfRow{});

TEST(DominantColorsRefusal, KOutsideOneTo256IsRefused) {
    const DominantColorBins bins = BinsOf({{0, 1}});
    EXPECT_THROW(hgm::FindDominantColors(bins, 0), std::invalid_argument);
    EXPECT_THROW(hgm::FindDominantColors(bins, 257), std::invalid_argument);
}

// A picture of many colours gathered whole or in two parts gives one answer, and the same answer
// each time it is asked.
TEST(DominantColorsDeterminism, PartsAndRepeatsAgree) {
    std::vector<std::uint8_t> bgr;
    std::uint32_t state = 12345;
    for (int i = 0; i < 6000; ++i) {
        state = state * 1664525u + 1013904223u;
        // Uses the upper three bytes of the state, since the lowest bits of such a generator
        // repeat after short periods.
        bgr.push_back(static_cast<std::uint8_t>(state >> 24));
        bgr.push_back(static_cast<std::uint8_t>(state >> 16));
        bgr.push_back(static_cast<std::uint8_t>(state >> 8));
    }
    DominantColorBins whole;
    whole.AddBgr(bgr.data(), 6000);
    DominantColorBins first;
    DominantColorBins second;
    first.AddBgr(bgr.data(), 2000);
    // The offset is in bytes, three to a pixel, while the count is in pixels; the two uneven parts
    // cover the 6000 pixels without overlap.
    second.AddBgr(bgr.data() + 3 * 2000, 4000);
    first.Merge(second);
    const std::vector<DominantColor> a = hgm::FindDominantColors(whole, 8);
    ASSERT_EQ(a.size(), 8U);
    // The merged parts must give the same colours in the same order as the single pass.
    EXPECT_EQ(a, hgm::FindDominantColors(first, 8));
    EXPECT_EQ(a, hgm::FindDominantColors(whole, 8));
    std::uint64_t pixels = 0;
    for (const DominantColor& c : a) pixels += c.pixels;
    // Each pixel belongs to exactly one of the 8 colours, so none may be lost or counted twice.
    EXPECT_EQ(pixels, 6000U);
}

TEST(Lab, SrgbRoundTripsThroughLab) {
    for (const std::uint32_t rgb :
         {0x000000U, 0xFFFFFFU, 0xFF0000U, 0x00FF00U, 0x0000FFU, 0x808080U, 0x123456U, 0xFEDCBAU})
        EXPECT_EQ(hgm::LabToSrgb(hgm::SrgbToLab(rgb)), rgb) << std::hex << rgb;
    // White is the reference point of Lab: lightness 100 and no colour on either axis.
    const std::array<double, 3> white = hgm::SrgbToLab(0xFFFFFF);
    EXPECT_NEAR(white[0], 100.0, 1e-3);
    EXPECT_NEAR(white[1], 0.0, 1e-3);
    EXPECT_NEAR(white[2], 0.0, 1e-3);
}

}  // namespace
