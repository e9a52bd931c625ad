#pragma once
// HistogramComparison: how far one channel's level counts lie from a reference's. Each count is
// first divided by its own total, so pictures of different sizes compare by their distributions.
// The measures are the ones render checks and data-set checks use:
//   intersection   sum min(p, q), 1 for equal distributions and 0 for disjoint ones;
//   chiSquare      sum (p - q)^2 / p over the levels the reference holds (p > 0), as the usual
//                  image libraries define it (asymmetric: the reference is p);
//   bhattacharyya  the Hellinger form sqrt(1 - sum sqrt(p q)), 0 for equal and 1 for disjoint;
//   earthMover     the 1-D Wasserstein distance in levels, sum |P - Q| over the cumulative shares;
//   meanDifference and stddevDifference, of the levels (picture minus reference).
// A side with no pixels compares as disjoint from one that has some, and equal to another empty.
#include <cstdint>
#include <span>

namespace hgm {

struct HistogramComparison {
    double intersection = 1.0;
    double chiSquare = 0.0;
    double bhattacharyya = 0.0;
    double earthMover = 0.0;
    double meanDifference = 0.0;
    double stddevDifference = 0.0;
};

// `reference` and `picture` are counts of the same levels (both of the same length: 256 for the
// 8-bit channels, 360 for hue); raises std::invalid_argument when the lengths differ.
HistogramComparison CompareHistograms(std::span<const std::uint64_t> reference,
                                      std::span<const std::uint64_t> picture);

}  // namespace hgm
