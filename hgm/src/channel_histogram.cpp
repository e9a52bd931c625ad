#include "hgm/channel_histogram.h"

namespace hgm {

// Placeholder until the histograms land.
void GetHistoGram(const vcl::TBitmap&, TChannelCounts&, TChannelCounts&, TChannelCounts&,
                  TChannelCounts&, vcl::TBitmap&, vcl::TBitmap&, vcl::TBitmap&,
                  vcl::TBitmap&) noexcept {}

std::int32_t MaxOfCounts(const std::int32_t* Values, int) noexcept { return Values[0]; }

}  // namespace hgm
