#include <algorithm>

#include "hgm/alpha_share.h"

namespace hgm {

bool AlphaTally::Reads(const vcl::TPictureFacts& facts,
                       const vcl::TPictureLayout& layout) noexcept {
    if (facts.Alpha && layout.Format == vcl::pf32bit) return true;
    const int bits = vcl::BitsPerPixel(layout.Format);
    return (facts.TransparentIndex.has_value() || !facts.PaletteAlpha.empty()) &&
           !layout.Palette.empty() && (bits == 1 || bits == 4 || bits == 8);
}

void AlphaTally::Begin(const vcl::TPictureFacts& facts,
                       const vcl::TPictureLayout& layout) noexcept {
    counts_ = {};
    bits_ = 0;
    if (!Reads(facts, layout)) return;
    bits_ = vcl::BitsPerPixel(layout.Format);
    indexAlpha_.fill(255);
    if (!facts.PaletteAlpha.empty()) {
        std::copy_n(facts.PaletteAlpha.begin(),
                    std::min<std::size_t>(facts.PaletteAlpha.size(), 256), indexAlpha_.begin());
    } else if (const int index = facts.TransparentIndex.value_or(-1); index >= 0 && index < 256) {
        indexAlpha_[static_cast<std::size_t>(index)] = 0;
    }
}

std::uint8_t AlphaTally::At(const std::uint8_t* row, int x) const noexcept {
    if (bits_ == 32) return row[4 * static_cast<std::size_t>(x) + 3];
    if (bits_ == 0) return 255;
    const int bit = x * bits_;
    const int index = (row[bit / 8] >> (8 - bits_ - bit % 8)) & ((1 << bits_) - 1);
    return indexAlpha_[static_cast<std::size_t>(index)];
}

void AlphaTally::AddRow(const std::uint8_t* row, int from, int to) noexcept {
    if (bits_ == 32) {
        for (const std::uint8_t* p = row + 4 * static_cast<std::size_t>(from) + 3; from < to;
             ++from, p += 4)
            ++counts_[*p];
        return;
    }
    if (bits_ == 0) return;
    for (int x = from; x < to; ++x) ++counts_[At(row, x)];
}

std::optional<AlphaShare> AlphaTally::Share() const noexcept {
    if (bits_ == 0) return std::nullopt;
    AlphaShare share;
    share.transparent = counts_[0];
    for (std::size_t a = 1; a < 255; ++a) share.translucent += counts_[a];
    return share;
}

}  // namespace hgm
