#pragma once
// DeepSink: in front of the analysis, it asks the decoder for the stored samples of a deeper
// picture and counts those of the region's pixels into DeepLevels, passing everything else on
// unchanged. Its tables are added to what the decoder says it holds, so a memory budget that
// reserves at Begin reserves them too.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hgm/deep_histogram.h"
#include "hgm/picture_region.h"
#include "vcl/picture_sink.h"

namespace hgm::detail {

class DeepSink final : public vcl::TPictureSink {
  public:
    DeepSink(vcl::TPictureSink& next, const PictureRegion& counted, bool distinct)
        : next_(next), region_(counted), distinct_(distinct) {}

    bool WantsDeepRows() const override { return true; }
    void Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) override;
    std::uint8_t* RowTarget(int y) override { return next_.RowTarget(y); }
    void Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) override {
        next_.Rows(y, count, first, stride);
    }
    void DeepRows(int y, int count, const std::uint16_t* first, std::ptrdiff_t stride) override;
    void End() override { next_.End(); }
    void Warning(const std::string& reason) override { next_.Warning(reason); }

    // The deep levels of the picture decoded.
    DeepLevels Take();

  private:
    std::uint64_t DistinctColours();

    vcl::TPictureSink& next_;
    const PictureRegion& region_;
    const bool distinct_;
    vcl::TPictureFacts facts_;
    CropRect crop_;
    int bits_ = 0;
    int channels_ = 0;
    std::array<std::vector<std::uint64_t>, 4> counts_;
    std::vector<std::uint64_t> colours_;  // R << 32 | G << 16 | B of every pixel counted
};

}  // namespace hgm::detail
