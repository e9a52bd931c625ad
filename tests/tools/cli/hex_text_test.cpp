// The programs' one hexadecimal form of a colour: #RRGGBB from an RGB value or from the
// toolkit's colour value $00BBGGRR (red in the low byte), and the colour value itself.
#include "hex_text.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "hgm/hex_color.h"

namespace {

TEST(HexText, ColoursInBothOrders) {
    const struct {
        std::uint32_t value;
        const char* rgb;        // hgm::HexColor(value)
        const char* fromValue;  // ColorValueAsRgbHex(value)
        const char* asValue;    // ColorValueHex(value)
    } rows[] = {
        {0x000000, "#000000", "#000000", "$00000000"},
        {0x0000FF, "#0000FF", "#FF0000", "$000000FF"},
        {0x123456, "#123456", "#563412", "$00123456"},
        {0xFF00FF00, "#00FF00", "#00FF00", "$FF00FF00"},  // bits above 24 are not a colour's
    };
    for (const auto& row : rows) {
        EXPECT_EQ(hgm::HexColor(row.value), row.rgb);
        EXPECT_EQ(tools::ColorValueAsRgbHex(row.value), row.fromValue);
        EXPECT_EQ(tools::ColorValueHex(row.value), row.asValue);
    }
}

}  // namespace
