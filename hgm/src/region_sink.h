#pragma once
// RegionSink: passes on to another sink only the pixels of a region, as a picture of those
// pixels alone. The region's pixels are gathered, in the order they come, into rows of one width
// that divides their number exactly, so that the sink after it counts them and nothing else.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "hgm/alpha_share.h"
#include "hgm/picture_region.h"
#include "vcl/bgr_rows.h"
#include "vcl/picture_sink.h"

namespace hgm::detail {

class RegionSink final : public vcl::TPictureSink {
  public:
    RegionSink(const PictureRegion& region, vcl::TPictureSink& next);

    void Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) override;
    void Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) override;
    void End() override;
    void Warning(const std::string& reason) override { next_.Warning(reason); }

    int PictureWidth() const noexcept { return width_; }
    int PictureHeight() const noexcept { return height_; }
    std::uint64_t Selected() const noexcept { return selected_; }
    const CropRect& Crop() const noexcept { return crop_; }

  private:
    void Deliver(bool all);

    const PictureRegion& region_;
    vcl::TPictureSink& next_;
    std::unique_ptr<vcl::TBgrRows> convert_;
    int width_ = 0;
    int height_ = 0;
    CropRect crop_;
    std::uint64_t selected_ = 0;
    int rowWidth_ = 0;  // of the rows passed on
    int nextRow_ = 0;
    std::vector<std::uint8_t> row_;      // one picture row in BGR888
    std::vector<std::uint8_t> pending_;  // gathered pixels not passed on yet
};

// Reads a picture for the pixels of a region whose alpha is not 0: the mask that leaves its
// fully transparent pixels out, combined with the region's own mask.
class AlphaMaskSink final : public vcl::TPictureSink {
  public:
    explicit AlphaMaskSink(const PictureRegion& region) : region_(region) {}

    void Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) override;
    void Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) override;

    // Nothing when no pixel is transparent (or the region's mask does not fit the picture, which
    // the region's own sink then refuses).
    std::optional<RegionMask> Take() { return transparent_ ? std::move(mask_) : std::nullopt; }

  private:
    const PictureRegion& region_;
    AlphaTally tally_;
    std::optional<RegionMask> mask_;
    bool transparent_ = false;
};

}  // namespace hgm::detail
