#pragma once
// InfoSink: what `info` needs of a picture, without holding its pixels: the picture's
// description (DescribePicture), which is all GetBMPInfo reads. With `countPalette`, the pixels
// of each palette index are counted as the rows arrive.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/picture_io.h"
#include "vcl/bitmap.h"
#include "vcl/picture_sink.h"

namespace hgm::cli {

class InfoSink final : public vcl::TPictureSink {
  public:
    InfoSink(bool countPalette, PictureStart onStart)
        : countPalette_(countPalette), onStart_(std::move(onStart)) {}

    void Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) override;
    void Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) override;
    void End() override { complete_ = true; }
    void Warning(const std::string& reason) override { warnings_.push_back(reason); }

    bool Complete() const noexcept { return complete_; }
    const vcl::TPictureFacts& Facts() const noexcept { return facts_; }
    const std::vector<std::string>& Warnings() const noexcept { return warnings_; }
    // The picture's description, its pixels unwritten.
    const vcl::TBitmap& Description() const noexcept { return bitmap_; }
    // Pixels per palette index (as CountPaletteIndices), for a palette picture when asked.
    const std::vector<std::uint64_t>& PaletteCounts() const noexcept { return counts_; }

  private:
    bool countPalette_;
    PictureStart onStart_;
    vcl::TPictureFacts facts_;
    vcl::TBitmap bitmap_;
    int width_ = 0;
    int bits_ = 0;  // of a palette format's index, else 0
    std::vector<std::uint64_t> counts_;
    std::vector<std::string> warnings_;
    bool complete_ = false;
};

}  // namespace hgm::cli
