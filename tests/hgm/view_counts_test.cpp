// Pixel views asked for their counts alone are counted where their samples lie, large ones on
// several threads: every field of the result must equal the streamed analysis's (the one a band
// observer gets), and the counts a plain walk over the samples makes, whatever the layout.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "hgm/picture_analysis.h"
#include "thread_sanitizer.h"

namespace {

// A view over a buffer of random bytes: sample s of pixel (x, y) at
// offset + y * rowStride + x * pixelStride + s * sampleStride.
struct Layout {
    std::string name;
    int width;
    int height;
    int channels;
    std::ptrdiff_t rowStride;
    std::ptrdiff_t pixelStride;
    std::ptrdiff_t sampleStride;
    std::ptrdiff_t offset = 0;  // of pixel (0, 0): where negative strides start

    friend std::ostream& operator<<(std::ostream& out, const Layout& l) { return out << l.name; }
};

// Enough random bytes under every sample the layout reads.
std::vector<std::uint8_t> Buffer(const Layout& l, unsigned seed) {
    std::ptrdiff_t last = l.offset;
    for (const int y : {0, l.height - 1}) {
        for (const int x : {0, l.width - 1}) {
            for (const int s : {0, l.channels - 1}) {
                last = std::max(
                    last, l.offset + y * l.rowStride + x * l.pixelStride + s * l.sampleStride);
            }
        }
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(last + 1));
    std::mt19937 random(seed);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random() >> 24);
    return bytes;
}

hgm::StridedPixelView ViewOf(const Layout& l, const std::vector<std::uint8_t>& bytes) {
    return {bytes.data() + l.offset, l.width,       l.height, l.channels, l.rowStride,
            l.pixelStride,           l.sampleStride};
}

struct Walked {
    std::array<hgm::LevelCounts, 4> counts{};
    hgm::LevelCounts alpha{};
};

// Every pixel visited in turn, as the definitions say.
Walked Walk(const hgm::StridedPixelView& v) {
    Walked w;
    for (int y = 0; y < v.height; ++y) {
        for (int x = 0; x < v.width; ++x) {
            const std::uint8_t* p = v.data + y * v.rowStride + x * v.pixelStride;
            const bool grey = v.channels == 1;
            const int r = p[0];
            const int g = grey ? r : p[v.sampleStride];
            const int b = grey ? r : p[2 * v.sampleStride];
            ++w.counts[0][static_cast<std::size_t>(r)];
            ++w.counts[1][static_cast<std::size_t>(g)];
            ++w.counts[2][static_cast<std::size_t>(b)];
            ++w.counts[3][static_cast<std::size_t>((r + g + b) / 3)];
            ++w.alpha[v.channels == 4 ? p[3 * v.sampleStride] : 255];
        }
    }
    return w;
}

void ExpectSameStats(const hgm::ChannelStats& a, const hgm::ChannelStats& b,
                     const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(a.min, b.min);
    EXPECT_EQ(a.max, b.max);
    // The same sums in the same order: equal to the last bit.
    EXPECT_EQ(a.mean, b.mean);
    EXPECT_EQ(a.stddev, b.stddev);
    EXPECT_EQ(a.entropy, b.entropy);
    EXPECT_EQ((std::array{a.p1, a.p5, a.p25, a.median, a.p75, a.p95, a.p99}),
              (std::array{b.p1, b.p5, b.p25, b.median, b.p75, b.p95, b.p99}));
    EXPECT_EQ(a.peak, b.peak);
    EXPECT_EQ(a.peakLevel, b.peakLevel);
}

void ExpectSameAnalysis(const hgm::PictureAnalysis& a, const hgm::PictureAnalysis& b) {
    EXPECT_EQ(a.facts.Width, b.facts.Width);
    EXPECT_EQ(a.facts.Height, b.facts.Height);
    EXPECT_EQ(a.facts.ColorType, b.facts.ColorType);
    EXPECT_EQ(a.facts.Alpha, b.facts.Alpha);
    EXPECT_EQ(a.facts.Format, b.facts.Format);
    EXPECT_EQ(a.facts.FileBytes, b.facts.FileBytes);
    EXPECT_EQ(a.facts.Frames, b.facts.Frames);
    EXPECT_EQ(a.warnings, b.warnings);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(a.counts, b.counts);
    for (std::size_t c = 0; c < 4; ++c)
        ExpectSameStats(a.stats[c], b.stats[c], hgm::kChannelNames[c]);
    EXPECT_EQ(a.distinct, b.distinct);
    EXPECT_EQ(a.alpha.has_value(), b.alpha.has_value());
    if (a.alpha && b.alpha) {
        EXPECT_EQ(a.alpha->transparent, b.alpha->transparent);
        EXPECT_EQ(a.alpha->translucent, b.alpha->translucent);
    }
    EXPECT_EQ(a.alphaCounts, b.alphaCounts);
    ExpectSameStats(a.alphaStats, b.alphaStats, "alpha");
    EXPECT_TRUE(a.channels.empty() && b.channels.empty());
}

// Past 2^17 pixels a view is counted in runs on several threads.
constexpr int kLargeWidth = 701;
constexpr int kLargeHeight = 503;

const Layout kLayouts[] = {
    {"rgb", 37, 23, 3, 37 * 3, 3, 1},
    {"rgba", 37, 23, 4, 37 * 4, 4, 1},
    {"grey", 37, 23, 1, 37, 1, 1},
    {"rgb_padded_rows", 31, 17, 3, 31 * 3 + 5, 3, 1},
    {"rgb_every_other_column", 19, 20, 3, 19 * 6, 6, 1},
    {"rgb_read_as_bgr", 16, 9, 3, 16 * 3, 3, -1, 2},
    {"rgb_planes", 25, 14, 3, 25, 1, 25 * 14},
    {"rgba_planes", 25, 14, 4, 25, 1, 25 * 14},
    {"grey_plane_of_rgb", 29, 11, 1, 29 * 3, 3, 1},
    {"rgb_flipped", 21, 13, 3, -21 * 3, -3, 1, 21 * 3 * 13 - 3},
    {"rgb_transposed", 13, 21, 3, 3, 21 * 3, 1},
    {"rgb_broadcast_rows", 33, 50, 3, 0, 3, 1},
    {"rgb_broadcast_columns", 40, 27, 3, 3, 0, 1},
    {"rgba_one_pixel_broadcast", 40, 27, 4, 0, 0, 1},
    {"grey_broadcast_rows", 33, 50, 1, 0, 1, 1},
    {"rgb_one_row", 101, 1, 3, 0, 3, 1},
    {"rgb_one_column", 1, 77, 3, 3, 3, 1},
    {"rgba_one_column", 1, 77, 4, 4, 4, 1},
    {"rgb_one_pixel", 1, 1, 3, 3, 3, 1},
    {"rgb_width_2", 2, 9, 3, 6, 3, 1},
    {"rgb_width_3", 3, 9, 3, 9, 3, 1},
    {"rgb_width_5", 5, 9, 3, 15, 3, 1},
    {"grey_width_7", 7, 9, 1, 7, 1, 1},
    {"rgba_width_6", 6, 9, 4, 24, 4, 1},
    {"large_rgb", kLargeWidth, kLargeHeight, 3, kLargeWidth * 3, 3, 1},
    {"large_rgba", kLargeWidth, kLargeHeight, 4, kLargeWidth * 4, 4, 1},
    {"large_grey", kLargeWidth, kLargeHeight, 1, kLargeWidth, 1, 1},
    {"large_rgb_flipped", kLargeWidth, kLargeHeight, 3, -kLargeWidth * 3, -3, 1,
     kLargeWidth * 3 * kLargeHeight - 3},
    {"large_one_row", 300000, 1, 3, 0, 3, 1},
    {"large_one_column", 1, 300000, 3, 3, 3, 1},
};

class ViewCounts : public testing::TestWithParam<Layout> {};

TEST_P(ViewCounts, EqualTheStreamedAnalysisAndAPlainWalk) {
    const Layout& layout = GetParam();
    const std::vector<std::uint8_t> bytes = Buffer(layout, 7);
    const hgm::StridedPixelView view = ViewOf(layout, bytes);
    const Walked walked = Walk(view);
    for (const hgm::AlphaMode alpha : {hgm::AlphaMode::Ignore, hgm::AlphaMode::Channel}) {
        for (const bool threads : {true, false}) {
            SCOPED_TRACE(std::string(alpha == hgm::AlphaMode::Channel ? "alpha channel" : "") +
                         (threads ? " threads" : " one thread"));
            hgm::AnalysisOptions direct;
            direct.alpha = alpha;
            direct.secondThread = threads;
            // A band observer takes the analysis the streamed way, rows converted to BGR.
            hgm::AnalysisOptions streamed = direct;
            streamed.onBand = [](const hgm::BgrBand&) {};
            const hgm::PictureAnalysis a = hgm::AnalyzePixels(view, direct);
            ExpectSameAnalysis(a, hgm::AnalyzePixels(view, streamed));
            EXPECT_EQ(a.counts, walked.counts);
            if (alpha == hgm::AlphaMode::Channel) {
                EXPECT_EQ(a.alphaCounts, walked.alpha);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ViewCounts, testing::ValuesIn(kLayouts),
                         fixtures::CaseNameOfRow());

// More than 2^24 pixels in one run: the tally's 32-bit counters are spilled into wide ones on
// the way. Rows that overlap (each one pixel on from the last) cost no memory.
TEST(ViewCountsOfMany, PixelsPastTheTallysSpillAreAllCounted) {
    const Layout layout{"overlapping_rows", 4200, 4100, 3, 3, 3, 1};
    const std::vector<std::uint8_t> bytes = Buffer(layout, 11);
    const hgm::StridedPixelView view = ViewOf(layout, bytes);
    hgm::AnalysisOptions options;
    options.secondThread = false;
    const hgm::PictureAnalysis a = hgm::AnalyzePixels(view, options);
    EXPECT_EQ(a.pixels, std::uint64_t{4200} * 4100);
    EXPECT_EQ(a.counts, Walk(view).counts);
}

// Analyses on several threads at once share the kept workers: each gets its own counts.
TEST(ViewCountsOfMany, LargeViewsOnSeveralThreadsAtOnce) {
    std::vector<Layout> layouts;
    std::vector<std::vector<std::uint8_t>> buffers;
    std::vector<Walked> expected;
    for (const Layout& l : kLayouts) {
        if (l.name.rfind("large_", 0) != 0) continue;
        layouts.push_back(l);
        buffers.push_back(Buffer(l, static_cast<unsigned>(layouts.size())));
        expected.push_back(Walk(ViewOf(l, buffers.back())));
    }
    ASSERT_GE(layouts.size(), 4u);
    std::vector<std::array<bool, 3>> right(layouts.size());
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < layouts.size(); ++i) {
            threads.emplace_back([&, i] {
                for (bool& same : right[i]) {
                    same = hgm::AnalyzePixels(ViewOf(layouts[i], buffers[i])).counts ==
                           expected[i].counts;
                }
            });
        }
    }
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        EXPECT_EQ(right[i], (std::array{true, true, true})) << layouts[i].name;
    }
}

// A child forked after large views were counted has none of its parent's workers' threads: it
// counts on workers of its own rather than waiting for the parent's.
TEST(ViewCountsOfMany, AForkedChildCountsWithoutItsParentsWorkers) {
    if (fixtures::kUnderThreadSanitizer) {
        GTEST_SKIP() << "ThreadSanitizer cannot follow a child that starts threads after a fork";
    }
    const Layout layout = *std::find_if(std::begin(kLayouts), std::end(kLayouts),
                                        [](const Layout& l) { return l.name == "large_rgb"; });
    const std::vector<std::uint8_t> bytes = Buffer(layout, 3);
    const hgm::StridedPixelView view = ViewOf(layout, bytes);
    const hgm::PictureAnalysis parent = hgm::AnalyzePixels(view);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        alarm(60);  // a child stuck waiting is killed, and fails the test
        const bool same = hgm::AnalyzePixels(view).counts == parent.counts;
        _exit(same ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was stopped by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
