#pragma once
// Undoing PNG's per-row filters (None, Sub, Up, Average, Paeth) in place. Rows of 3- and 4-byte
// pixels, the common photographs, take SSE2 paths where the CPU has them (every x86-64 does);
// other rows and other CPUs take plain loops.
#include <cstddef>
#include <cstdint>

namespace vcl {

// PNG's filter types; a row's first byte names its filter.
enum class PngFilter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// Undoes `filter` on `row` (`bytes` bytes without the filter byte) in place. `above` is the row
// above, already unfiltered (zeros for the first row), `bytesPerPixel` the bytes of one whole
// pixel, rounded up to 1 for pixels smaller than a byte. The filter must be one of the five.
void UnfilterPngRow(PngFilter filter, std::uint8_t* row, const std::uint8_t* above,
                    std::size_t bytes, int bytesPerPixel) noexcept;

}  // namespace vcl
