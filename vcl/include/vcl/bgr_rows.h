#pragma once
// TBgrRows: a decoder's rows turned into BGR888 one at a time, by the same rules as a TBitmap of
// that layout converted with SetPixelFormat(pf24bit). A consumer that never holds the whole
// picture (an analysis of bands) converts each band through this instead of a bitmap.
#include <cstdint>
#include <memory>
#include <vector>

#include "vcl/palette.h"
#include "vcl/picture_sink.h"

namespace vcl {

class RowDecoder;

class TBgrRows {
  public:
    explicit TBgrRows(const TPictureLayout& layout);
    ~TBgrRows();
    TBgrRows(const TBgrRows&) = delete;
    TBgrRows& operator=(const TBgrRows&) = delete;

    // Rows of this layout are BGR888 already (pf24bit): they need no conversion.
    bool IsBgr() const noexcept { return decoder_ == nullptr; }
    // Converts the layout's Width pixels of `row` into `bgr` (3 bytes a pixel).
    void Convert(const std::uint8_t* row, std::uint8_t* bgr) const noexcept;

  private:
    int width_ = 0;
    std::vector<TPaletteEntry> palette_;  // the decoder borrows it
    std::unique_ptr<RowDecoder> decoder_;
};

}  // namespace vcl
