/*
 * Reduces the 256 counts of a channel to its range, mean, median and peak, and lays the result out
 * as lines of a table.
 */
#include "analysis/histogram_summary.h"

#include <cstdio>

namespace hgm::cli {

TChannelSummary Summarize(const TChannelCounts& counts) {
    TChannelSummary s;
    double weighted = 0.0;
    for (int level = 0; level < 256; ++level) {
        const std::int32_t count = counts[static_cast<std::size_t>(level)];
        // A negative count is treated as no pixels.
        const std::int64_t n = count > 0 ? count : 0;
        if (n == 0) continue;
        if (s.Total == 0) s.Min = level;
        s.Max = level;
        s.Total += n;
        weighted += static_cast<double>(n) * level;
        // The strict comparison leaves the lowest level as the peak when several tie.
        if (count > s.Peak) {
            s.Peak = count;
            s.PeakLevel = level;
        }
    }
    if (s.Total == 0) return s;
    s.Mean = weighted / static_cast<double>(s.Total);
    // The median needs the total, hence a second pass. With 3 pixels at level 10 and 2 at level 20
    // the total is 5; at level 10 twice 3 reaches 5, so the median is 10.
    std::int64_t running = 0;
    for (int level = 0; level < 256; ++level) {
        const std::int32_t count = counts[static_cast<std::size_t>(level)];
        running += count > 0 ? count : 0;
        if (2 * running >= s.Total) {
            s.Median = level;
            break;
        }
    }
    return s;
}

std::string SummaryHeading() {
    char line[128];
    // The column widths must match those in SummaryLine.
    std::snprintf(line, sizeof line, "%-7s %4s %4s %8s %7s %11s %8s", "channel", "min", "max",
                  "mean", "median", "peak", "at level");
    return line;
}

std::string SummaryLine(const char* channel, const TChannelSummary& s) {
    char line[128];
    if (s.Total == 0) {
        std::snprintf(line, sizeof line, "%-7s no pixels", channel);
    } else {
        std::snprintf(line, sizeof line, "%-7s %4d %4d %8.2f %7d %11d %8d", channel, s.Min, s.Max,
                      s.Mean, s.Median, static_cast<int>(s.Peak), s.PeakLevel);
    }
    return line;
}

}  // namespace hgm::cli
