#pragma once
// A sink for the decoders' fuzz targets that traps on any break of the sink protocol
// (picture_sink.h): Begin once and first, a layout whose rows a bitmap can hold, every row
// delivered exactly once inside the picture, End only after the last row. It builds the bitmap
// through TBitmapSink, so the rows' memory is checked by the sanitizers as well.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/bitmap_sink.h"
#include "vcl/pixel_format.h"

namespace fuzzing {

class CheckingSink final : public vcl::TPictureSink {
  public:
    void Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) override {
        if (begun_ || layout.Width <= 0 || layout.Height <= 0) __builtin_trap();
        if (facts.Width != layout.Width || facts.Height != layout.Height) __builtin_trap();
        const int capacity = vcl::PaletteCapacity(layout.Format);
        if (layout.Palette.size() > static_cast<std::size_t>(capacity)) __builtin_trap();
        if (capacity > 0 && layout.Palette.empty()) __builtin_trap();
        begun_ = true;
        seen_.assign(static_cast<std::size_t>(layout.Height), false);
        bitmap_.Begin(facts, layout);
    }
    std::uint8_t* RowTarget(int y) override {
        if (!begun_ || y < 0 || static_cast<std::size_t>(y) >= seen_.size()) __builtin_trap();
        return bitmap_.RowTarget(y);
    }
    void Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) override {
        if (!begun_ || ended_ || count <= 0 || y < 0 ||
            static_cast<std::size_t>(y) + static_cast<std::size_t>(count) > seen_.size()) {
            __builtin_trap();
        }
        for (int i = 0; i < count; ++i) {
            if (seen_[static_cast<std::size_t>(y + i)]) __builtin_trap();
            seen_[static_cast<std::size_t>(y + i)] = true;
        }
        bitmap_.Rows(y, count, first, stride);
    }
    void End() override {
        if (!begun_ || ended_) __builtin_trap();
        for (const bool row : seen_) {
            if (!row) __builtin_trap();
        }
        ended_ = true;
        bitmap_.End();
    }
    void Warning(const std::string& reason) override {
        if (reason.empty()) __builtin_trap();
        bitmap_.Warning(reason);
    }

    bool Ended() const noexcept { return ended_; }
    const vcl::TBitmapSink& Bitmap() const noexcept { return bitmap_; }

  private:
    vcl::TBitmapSink bitmap_;
    std::vector<bool> seen_;
    bool begun_ = false;
    bool ended_ = false;
};

}  // namespace fuzzing
