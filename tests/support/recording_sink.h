#pragma once
// A picture sink that offers no row memory of its own (so a decoder must use its own buffer) and
// records what it is given, checking the sink protocol on the way: Begin once before any row,
// every row exactly once, End only after the last row.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "vcl/picture_sink.h"

namespace codectest {

class RecordingSink final : public vcl::TPictureSink {
  public:
    void Begin(const vcl::TPictureFacts& pictureFacts,
               const vcl::TPictureLayout& pictureLayout) override {
        if (begun) throw std::logic_error("Begin came twice");
        begun = true;
        facts = pictureFacts;
        layout = pictureLayout;
        rows.assign(static_cast<std::size_t>(layout.Height), {});
    }
    void Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) override {
        if (!begun || ended) throw std::logic_error("rows outside Begin and End");
        for (int i = 0; i < count; ++i) {
            if (y + i < 0 || y + i >= layout.Height)
                throw std::logic_error("a row off the picture");
            std::vector<std::uint8_t>& row = rows[static_cast<std::size_t>(y + i)];
            if (!row.empty())
                throw std::logic_error("row " + std::to_string(y + i) + " came twice");
            const std::uint8_t* source = first + stride * i;
            row.assign(source, source + layout.RowBytes());
        }
    }
    void End() override {
        for (const auto& row : rows) {
            if (row.empty()) throw std::logic_error("End before every row came");
        }
        ended = true;
    }
    void Warning(const std::string& reason) override { warnings.push_back(reason); }

    bool begun = false;
    bool ended = false;
    vcl::TPictureFacts facts;
    vcl::TPictureLayout layout;
    std::vector<std::vector<std::uint8_t>> rows;
    std::vector<std::string> warnings;
};

}  // namespace codectest
