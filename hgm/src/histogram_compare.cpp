/*
 * Measures how far a picture's histogram lies from a reference. CompareHistograms turns both into
 * shares of their totals, so pictures of different sizes compare directly, then gathers the
 * bin-by-bin measures in one pass and the mean and spread from LevelMoments. Empty histograms are
 * settled before that pass.
 */
#include "hgm/histogram_compare.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace hgm {
namespace {

struct Moments {
    double mean = 0.0;
    double stddev = 0.0;
};

// Expects shares that sum to 1, since it divides by no total; the spread is that of the whole
// population.
Moments LevelMoments(std::span<const double> shares) {
    Moments m;
    for (std::size_t level = 0; level < shares.size(); ++level)
        m.mean += shares[level] * static_cast<double>(level);
    double variance = 0.0;
    for (std::size_t level = 0; level < shares.size(); ++level) {
        const double d = static_cast<double>(level) - m.mean;
        variance += shares[level] * d * d;
    }
    m.stddev = std::sqrt(variance);
    return m;
}

// Shares of the total; all zero when there are no counts.
std::vector<double> Shares(std::span<const std::uint64_t> counts) {
    const double total =
        static_cast<double>(std::accumulate(counts.begin(), counts.end(), std::uint64_t{0}));
    std::vector<double> shares(counts.size(), 0.0);
    // Skipping the division when there are no counts keeps NaN out of the shares and lets Empty
    // recognise the case.
    if (total > 0)
        for (std::size_t i = 0; i < counts.size(); ++i)
            shares[i] = static_cast<double>(counts[i]) / total;
    return shares;
}

bool Empty(std::span<const double> shares) {
    return std::all_of(shares.begin(), shares.end(), [](double s) { return s == 0.0; });
}

}  // namespace

HistogramComparison CompareHistograms(std::span<const std::uint64_t> reference,
                                      std::span<const std::uint64_t> picture) {
    if (reference.size() != picture.size())
        throw std::invalid_argument("histograms of different numbers of levels");
    const std::vector<double> p = Shares(reference);
    const std::vector<double> q = Shares(picture);
    HistogramComparison c;
    const bool emptyP = Empty(p);
    const bool emptyQ = Empty(q);
    if (emptyP && emptyQ) return c;
    if (emptyP != emptyQ) {
        c.intersection = 0.0;
        c.bhattacharyya = 1.0;
        // Same as the sum below would give: an empty reference has every term skipped, and an
        // empty picture leaves p * p / p, which adds up to 1.
        c.chiSquare = emptyP ? 0.0 : 1.0;  // every reference share is matched by nothing
        return c;
    }
    double intersection = 0.0;
    double chiSquare = 0.0;
    double overlap = 0.0;
    double earthMover = 0.0;
    double cumulativeP = 0.0;
    double cumulativeQ = 0.0;
    // Reference shares {1, 0} against {0.5, 0.5} give intersection 0.5, chi-square 0.25, overlap
    // 0.707 and earth mover 0.5.
    for (std::size_t i = 0; i < p.size(); ++i) {
        intersection += std::min(p[i], q[i]);
        // Levels absent from the reference are left out, as they would divide by zero.
        if (p[i] > 0.0) chiSquare += (p[i] - q[i]) * (p[i] - q[i]) / p[i];
        overlap += std::sqrt(p[i] * q[i]);
        cumulativeP += p[i];
        cumulativeQ += q[i];
        // The last level's cumulative shares are both 1: moving mass past it costs nothing.
        if (i + 1 < p.size()) earthMover += std::abs(cumulativeP - cumulativeQ);
    }
    c.intersection = std::min(intersection, 1.0);
    c.chiSquare = chiSquare;
    // Rounding can lift the overlap of equal histograms just above 1, and the root of a negative
    // number would be NaN.
    c.bhattacharyya = std::sqrt(std::max(0.0, 1.0 - overlap));
    c.earthMover = earthMover;
    const Moments mp = LevelMoments(p);
    const Moments mq = LevelMoments(q);
    c.meanDifference = mq.mean - mp.mean;
    c.stddevDifference = mq.stddev - mp.stddev;
    return c;
}

}  // namespace hgm
