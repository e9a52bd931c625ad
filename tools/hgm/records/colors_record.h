#pragma once
// The colors command's record: the number of distinct colours of an image and, when asked, its
// most frequent colours with their pixel counts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/frames_option.h"
#include "cli/record.h"
#include "cli/region_option.h"
#include "hgm/alpha_share.h"
#include "hgm/deep_histogram.h"
#include "hgm/dominant_colors.h"
#include "hgm/hex_color.h"
#include "hgm/top_colors.h"

namespace hgm::cli {

class ColorsRecord final : public Record {
  public:
    ColorsRecord(std::string file, std::int32_t colors);
    // With the top colours: the distinct count comes from the same walk.
    ColorsRecord(std::string file, const TopColors& top);
    // With the dominant colours.
    ColorsRecord(std::string file, std::int32_t colors, std::vector<DominantColor> dominant);

    // Only a region of the picture was counted.
    void SetRegion(RegionNote region) { region_ = std::move(region); }
    // The top colours are 0xRRGGBBAA, written #RRGGBBAA.
    void SetRgba() { rgba_ = true; }
    // The picture's transparent pixels; `counted` when they were skipped.
    void SetAlpha(std::optional<AlphaShare> share, std::optional<std::uint64_t> counted) {
        alpha_ = share;
        counted_ = counted;
    }
    // The frame counted, of a file of several.
    void SetFrame(std::optional<FrameNote> frame) { frame_ = frame; }
    // With --depth 16: the levels counted, and a deeper picture's distinct stored colours.
    void SetDeep(DeepLevels deep) { deep_ = std::move(deep); }

    void WriteJson(tools::JsonWriter& json) const override;
    std::string Text(bool several) const override;
    bool TextIsBlock() const override { return false; }
    std::string CsvRows() const override;

    static const char* CsvHeader(bool top) noexcept {
        return top ? "file,rank,color,count,share" : "file,colors";
    }
    static const char* DominantCsvHeader() noexcept { return "file,rank,color,pixels,share"; }

  private:
    std::string file_;
    std::int32_t colors_;
    std::optional<TopColors> top_;
    std::optional<std::vector<DominantColor>> dominant_;
    std::optional<RegionNote> region_;
    std::optional<AlphaShare> alpha_;
    std::optional<std::uint64_t> counted_;
    bool rgba_ = false;

    std::string TopHex(std::uint32_t color) const {
        return rgba_ ? HexColorAlpha(color) : HexColor(color);
    }
    std::optional<FrameNote> frame_;
    std::optional<DeepLevels> deep_;
    // The distinct colours shown: the stored samples' with --depth 16.
    std::int64_t Colors() const noexcept {
        return deep_ && deep_->distinct ? static_cast<std::int64_t>(*deep_->distinct) : colors_;
    }
};

}  // namespace hgm::cli
