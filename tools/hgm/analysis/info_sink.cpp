/*
 * Takes a picture as a stream: Begin stores its description and sets up the counters, and Rows
 * then adds each band to them without keeping pixels.
 */
#include "analysis/info_sink.h"

#include "analysis/picture_description.h"
#include "hgm/palette_usage.h"
#include "vcl/pixel_format.h"

namespace hgm::cli {

void InfoSink::Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) {
    // Called before anything is stored, so an exception from it leaves the sink unchanged.
    if (onStart_) onStart_(layout);
    facts_ = facts;
    DescribePicture(layout, bitmap_);
    width_ = layout.Width;
    bits_ = layout.Format == vcl::pf1bit   ? 1
            : layout.Format == vcl::pf4bit ? 4
            : layout.Format == vcl::pf8bit ? 8
                                           : 0;
    // An 8-bit picture gets 256 counters; a vector left empty tells Rows to skip counting.
    if (countPalette_ && bits_ > 0) counts_.assign(std::size_t{1} << bits_, 0);
}

void InfoSink::Rows(int, int count, const std::uint8_t* first, std::ptrdiff_t stride) {
    if (counts_.empty()) return;
    for (int i = 0; i < count; ++i) AddPaletteIndices(first + stride * i, width_, bits_, counts_);
}

}  // namespace hgm::cli
