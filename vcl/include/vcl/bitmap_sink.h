#pragma once
// TBitmapSink: a sink that builds a whole TBitmap. Rows are decoded straight into the bitmap's
// own rows (RowTarget), so loading holds the picture once. A program that must act between the
// header and the pixels (to wait for memory, say) wraps this sink in one of its own.
#include <string>
#include <vector>

#include "vcl/bitmap.h"
#include "vcl/picture_sink.h"

namespace vcl {

class TBitmapSink final : public TPictureSink {
  public:
    void Begin(const TPictureFacts& facts, const TPictureLayout& layout) override;
    std::uint8_t* RowTarget(int y) override;
    void Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) override;
    void End() override { complete_ = true; }
    void Warning(const std::string& reason) override { warnings_.push_back(reason); }

    bool Complete() const noexcept { return complete_; }
    const TPictureFacts& Facts() const noexcept { return facts_; }
    const std::vector<std::string>& Warnings() const noexcept { return warnings_; }
    // The decoded picture; meaningful once Complete().
    const TBitmap& Bitmap() const noexcept { return bitmap_; }

  private:
    TPictureFacts facts_;
    TBitmap bitmap_;
    std::size_t rowBytes_ = 0;
    std::vector<std::string> warnings_;
    bool complete_ = false;
};

}  // namespace vcl
