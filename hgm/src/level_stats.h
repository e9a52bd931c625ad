#pragma once
// The statistics of a picture's four level counts at once (see ComputeLevelStats).
#include <array>

#include "hgm/channel_stats.h"
#include "hgm/picture_analysis.h"

namespace hgm::detail {

// The four's ComputeLevelStats, equal to the last bit, computed side by side: a small
// picture's statistics cost less than its counting so.
std::array<ChannelStats, 4> ComputeFourLevelStats(
    const std::array<LevelCounts, 4>& counts) noexcept;

}  // namespace hgm::detail
