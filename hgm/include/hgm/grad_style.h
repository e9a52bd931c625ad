#pragma once
// TNewGradStyle: the direction of a gradient's bands, held in one unsigned byte.
#include <cstdint>

namespace hgm {

enum TNewGradStyle : std::uint8_t {
    gsVertical = 0,    // vertical bands, colour changes from left to right
    gsHorizontal = 1,  // horizontal bands, colour changes from top to bottom
};

}  // namespace hgm
