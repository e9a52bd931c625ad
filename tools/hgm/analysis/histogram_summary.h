#pragma once
// The short per-channel summary the histogram command prints: which levels occur, their mean and
// median, and the tallest bar.
#include <cstdint>
#include <string>

#include "hgm/channel_histogram.h"

namespace hgm::cli {

struct TChannelSummary {
    std::int64_t Total = 0;  // pixels counted; the other fields are 0 when this is 0
    int Min = 0;             // lowest level with a non-zero count
    int Max = 0;             // highest level with a non-zero count
    double Mean = 0.0;
    int Median = 0;         // lowest level at which half of the pixels are reached
    std::int32_t Peak = 0;  // the largest count
    int PeakLevel = 0;      // the lowest level holding it
};

TChannelSummary Summarize(const TChannelCounts& counts);

// One aligned line of the table the histogram command prints, and its heading.
std::string SummaryHeading();
std::string SummaryLine(const char* channel, const TChannelSummary& summary);

}  // namespace hgm::cli
