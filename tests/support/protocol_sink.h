#pragma once
// A picture sink for the decoders' tests that keeps the rows it is given and notes every break of
// the sink protocol (picture_sink.h): Begin once and first, a palette only with a palette
// format and within its capacity, each row exactly once, End only after the last row.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vcl/picture_sink.h"

namespace sinktest {

class ProtocolSink final : public vcl::TPictureSink {
  public:
    void Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) override {
        if (begun_) Note("Begin came twice");
        begun_ = true;
        facts_ = facts;
        layout_ = layout;
        const auto capacity = static_cast<std::size_t>(vcl::PaletteCapacity(layout.Format));
        if (capacity == 0 && !layout.Palette.empty()) Note("a palette with a format of none");
        if (capacity > 0 && (layout.Palette.empty() || layout.Palette.size() > capacity)) {
            Note("a palette format with " + std::to_string(layout.Palette.size()) + " colours");
        }
        if (layout.Width <= 0 || layout.Height <= 0) Note("an empty layout");
        rows_.assign(static_cast<std::size_t>(std::max(layout.Height, 0)), {});
    }
    void Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) override {
        if (!begun_ || ended_) Note("rows outside Begin and End");
        for (int i = 0; i < count; ++i) {
            if (y + i < 0 || static_cast<std::size_t>(y + i) >= rows_.size()) {
                Note("row " + std::to_string(y + i) + " outside the picture");
                continue;
            }
            std::vector<std::uint8_t>& row = rows_[static_cast<std::size_t>(y + i)];
            if (!row.empty()) Note("row " + std::to_string(y + i) + " twice");
            row.assign(first + stride * i, first + stride * i + layout_.RowBytes());
        }
    }
    void End() override {
        if (!begun_ || ended_) Note("End without Begin, or twice");
        for (std::size_t y = 0; y < rows_.size(); ++y) {
            if (rows_[y].empty()) Note("End before row " + std::to_string(y));
        }
        ended_ = true;
    }
    void Warning(const std::string& reason) override { warnings_.push_back(reason); }

    // The breaks of the protocol seen, one per line; empty when there were none.
    const std::string& Problems() const noexcept { return problems_; }
    bool Ended() const noexcept { return ended_; }
    const vcl::TPictureFacts& Facts() const noexcept { return facts_; }
    const vcl::TPictureLayout& Layout() const noexcept { return layout_; }
    const std::vector<std::uint8_t>& Row(int y) const {
        return rows_.at(static_cast<std::size_t>(y));
    }
    const std::vector<std::string>& Warnings() const noexcept { return warnings_; }

  private:
    void Note(const std::string& problem) { problems_ += problem + "\n"; }

    vcl::TPictureFacts facts_;
    vcl::TPictureLayout layout_;
    std::vector<std::vector<std::uint8_t>> rows_;
    std::vector<std::string> warnings_;
    std::string problems_;
    bool begun_ = false;
    bool ended_ = false;
};

}  // namespace sinktest
