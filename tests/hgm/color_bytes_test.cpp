/*
 * Checks that splitting a colour into red, green and blue bytes, red lowest, and composing them
 * again gives back its low 24 bits.
 */
#include "hgm/color_bytes.h"

#include <gtest/gtest.h>

#include "vcl/color.h"

namespace {

TEST(ColorValues, SplitAndComposeAgree) {
    struct Row {
        vcl::TColor color;
        int red, green, blue;
    };
    const Row rows[] = {
        {0x000000, 0, 0, 0},          {0x0000FF, 255, 0, 0},
        {0x00FF00, 0, 255, 0},        {0xFF0000, 0, 0, 255},
        {0x123456, 0x56, 0x34, 0x12}, {0x8000000F, 15, 0, 0},  // the top byte is ignored
        {0xFFFFFFFF, 255, 255, 255},
    };
    for (const auto& r : rows) {
        // No row expects 9, so a channel that SplitColor leaves unwritten fails.
        hgm::TColorBytes bytes{9, 9, 9};
        hgm::SplitColor(r.color, bytes);
        EXPECT_EQ(bytes.Red, r.red);
        EXPECT_EQ(bytes.Green, r.green);
        EXPECT_EQ(bytes.Blue, r.blue);
        // The mask drops the top byte, which the split loses: 0x8000000F comes back as 0x00000F.
        EXPECT_EQ(vcl::RGB(bytes.Red, bytes.Green, bytes.Blue), r.color & 0xFFFFFFu);
    }
    // RGB uses the low 8 bits of each level.
    EXPECT_EQ(vcl::RGB(0x1FF, 0x100, 0x2AB), 0xAB00FFu);
}

}  // namespace
