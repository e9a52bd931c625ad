/*
 * Checks the measures that compare two histograms against values worked out by hand. Each row
 * holds a reference and a picture histogram built by Levels, and one parameterized test runs every
 * row through CompareHistograms. The two differences are signed, picture minus reference, so
 * swapping the sides would change the expected values. A separate test covers histograms with
 * unequal numbers of levels.
 */
#include "hgm/histogram_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "case_name.h"

namespace {

using Counts = std::vector<std::uint64_t>;

// Builds a histogram of zeros except at the listed levels; a level listed twice keeps its last
// count. Levels index the vector unchecked, so each must lie below size, as 359 does with size
// 360.
Counts Levels(std::initializer_list<std::pair<int, std::uint64_t>> entries, int size = 256) {
    Counts counts(static_cast<std::size_t>(size), 0);
    for (const auto& [level, n] : entries) counts[static_cast<std::size_t>(level)] = n;
    return counts;
}

struct CompareRow {
    std::string name;
    Counts reference;
    Counts picture;
    hgm::HistogramComparison expected;
};

class CompareHistograms : public ::testing::TestWithParam<CompareRow> {};

// The tolerance absorbs rounding in the shares and square roots. In HalfAgainstQuarters the means
// are 1 and 1.5 and the deviations 1 and sqrt(3/4), hence 0.5 and a negative last value.
TEST_P(CompareHistograms, GiveTheMeasuresOfTheirDistributions) {
    const CompareRow& row = GetParam();
    const hgm::HistogramComparison c = hgm::CompareHistograms(row.reference, row.picture);
    EXPECT_NEAR(c.intersection, row.expected.intersection, 1e-12);
    EXPECT_NEAR(c.chiSquare, row.expected.chiSquare, 1e-12);
    EXPECT_NEAR(c.bhattacharyya, row.expected.bhattacharyya, 1e-12);
    EXPECT_NEAR(c.earthMover, row.expected.earthMover, 1e-12);
    EXPECT_NEAR(c.meanDifference, row.expected.meanDifference, 1e-12);
    EXPECT_NEAR(c.stddevDifference, row.expected.stddevDifference, 1e-12);
}

// Sizes differ between the sides where the measures must not see it (shares, not counts).
INSTANTIATE_TEST_SUITE_P(
    Rows, CompareHistograms,
    ::testing::Values(
        CompareRow{"SameShapeOtherSize",
                   Levels({{10, 1}, {20, 3}}),
                   Levels({{10, 2}, {20, 6}}),
                   {1.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
        CompareRow{"DisjointEnds",
                   Levels({{0, 5}}),
                   Levels({{255, 7}}),
                   {0.0, 1.0, 1.0, 255.0, 255.0, 0.0}},
        CompareRow{
            "OneLevelUp", Levels({{100, 4}}), Levels({{101, 4}}), {0.0, 1.0, 1.0, 1.0, 1.0, 0.0}},
        // p = (1/2, 1/2), q = (1/4, 3/4): chi-square (1/16 + 1/16) / (1/2) = 1/4, overlap
        // sqrt(1/8) + sqrt(3/8).
        CompareRow{"HalfAgainstQuarters",
                   Levels({{0, 1}, {2, 1}}),
                   Levels({{0, 1}, {2, 3}}),
                   {0.75, 0.25, std::sqrt(1.0 - std::sqrt(0.125) - std::sqrt(0.375)), 0.5, 0.5,
                    std::sqrt(0.75) - 1.0}},
        CompareRow{"BothEmpty", Levels({}), Levels({}), {1.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
        CompareRow{"PictureEmpty", Levels({{3, 1}}), Levels({}), {0.0, 1.0, 1.0, 0.0, 0.0, 0.0}},
        CompareRow{"HueLevels",
                   Levels({{0, 1}}, 360),
                   Levels({{359, 1}}, 360),
                   {0.0, 1.0, 1.0, 359.0, 359.0, 0.0}}),
    fixtures::CaseNameOfRow{});

// 256 levels against 360 throws even though both histograms are empty, a case that with equal
// sizes counts as a perfect match.
TEST(CompareHistogramsRefusal, CountsOfDifferentLevelsAreRefused) {
    EXPECT_THROW(hgm::CompareHistograms(Levels({}), Levels({}, 360)), std::invalid_argument);
}

}  // namespace
