#include "codecs/row_band.h"

namespace vcl {

RowBand::RowBand(TPictureSink& sink, std::size_t rowBytes, int maxRows)
    : sink_(sink), rowBytes_(rowBytes), maxRows_(maxRows < 1 ? 1 : maxRows) {}

void RowBand::Start(int y, int count) {
    y_ = y;
    count_ = count;
    std::uint8_t* const first = sink_.RowTarget(y);
    bool inPlace = first != nullptr;
    std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(rowBytes_);
    if (inPlace && count > 1) {
        std::uint8_t* const second = sink_.RowTarget(y + 1);
        inPlace = second != nullptr;
        if (inPlace) stride = second - first;
        for (int i = 2; inPlace && i < count; ++i) {
            inPlace = sink_.RowTarget(y + i) == first + stride * i;
        }
    }
    if (inPlace) {
        first_ = first;
        stride_ = stride;
        return;
    }
    if (own_.empty()) own_.assign(rowBytes_ * static_cast<std::size_t>(maxRows_), 0);
    first_ = own_.data();
    stride_ = static_cast<std::ptrdiff_t>(rowBytes_);
}

void RowBand::Deliver() {
    if (count_ > 0) sink_.Rows(y_, count_, first_, stride_);
    count_ = 0;
}

}  // namespace vcl
