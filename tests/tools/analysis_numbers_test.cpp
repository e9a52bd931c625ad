// The numbers the tool prints, against the same numbers worked out here from the pixels that
// were written: histogram statistics per channel and the most frequent colours, on pictures with
// known answers (flat, two colours in unequal parts, a ramp over every level).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "mini_json.h"
#include "tool_runner.h"

namespace hgm_test {
namespace {

// Three small pictures, given as functions of x and y, are written as BMP files and handed to the
// tool in one run per test. The same functions then supply the pixels again, so the expected
// statistics and colour tallies are worked out here without the tool. The JSON records are matched
// to the pictures by position, and some checks fetch records 1 and 2 directly, so the order of the
// table matters. A few answers are also written out by hand, which guards against both sides
// sharing a mistake.
struct Picture {
    const char* name;
    int width, height;
    std::function<std::uint32_t(int, int)> rgbAt;
};

const Picture kPictures[] = {
    {"flat", 5, 3, [](int, int) { return 0x0A141Eu; }},
    {"two", 7, 2, [](int x, int) { return x < 2 ? 0xFF8000u : 0x103050u; }},
    {"ramp", 256, 2,
     [](int x, int y) {
         // Row 0 rises and row 1 falls, so each v occurs exactly twice: v = 0 at (0, 0) and at
         // (255, 1). Each v gives a different colour, which ties all 256 of them.
         const auto v = static_cast<std::uint32_t>(y == 0 ? x : 255 - x);
         return (v << 16) | ((255 - v) << 8) | (v / 2);
     }},
};

// The levels of one channel (0 red, 1 green, 2 blue, 3 brightness as (R+G+B) div 3), sorted.
std::vector<int> Levels(const Picture& p, int channel) {
    std::vector<int> levels;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t rgb = p.rgbAt(x, y);
            // Red is shifted without a mask, so rgbAt must leave the top eight bits zero; a larger
            // value would index past the 256 counters later on.
            const int r = static_cast<int>(rgb >> 16), g = static_cast<int>((rgb >> 8) & 0xFF),
                      b = static_cast<int>(rgb & 0xFF);
            // Brightness is a whole-number division: the flat picture has 10, 20 and 30, which
            // gives 60 / 3 = 20.
            levels.push_back(channel == 0   ? r
                             : channel == 1 ? g
                             : channel == 2 ? b
                                            : (r + g + b) / 3);
        }
    }
    std::sort(levels.begin(), levels.end());
    return levels;
}

// Expects sorted, non-empty levels: the ends are taken as minimum and maximum, ranks are used as
// indexes, and the mean divides by the count.
void ExpectStats(const Json& stats, const std::vector<int>& levels) {
    const double n = static_cast<double>(levels.size());
    double sum = 0;
    for (const int v : levels) sum += v;
    const double mean = sum / n;
    double squares = 0;
    for (const int v : levels) squares += (v - mean) * (v - mean);
    std::map<int, int> tally;
    for (const int v : levels) ++tally[v];
    double entropy = 0;
    int peak = 0, peakLevel = 0;
    for (const auto& [level, count] : tally) {
        // n is a double, so count / n is a true fraction. For 4 and 10 pixels of 14 the sum is
        // about 0.863 bits.
        entropy -= count / n * std::log2(count / n);
        // The map runs from the lowest level up and only a strictly larger count wins, so a tie
        // goes to the lowest level. The ramp's red, with 2 pixels everywhere, peaks at level 0.
        if (count > peak) {
            peak = count;
            peakLevel = level;
        }
    }
    // The share p is reached at the level of rank ceil(p * n), counted from 1.
    const auto at = [&](int percent) {
        // Adding 99 before dividing rounds up in whole numbers. With 14 levels, 75 percent gives
        // (1050 + 99) / 100 = 11, the eleventh level. The lower bound of 1 on the next line keeps
        // a rank of 0 from wrapping below the first element.
        const std::size_t rank = (levels.size() * static_cast<std::size_t>(percent) + 99) / 100;
        return levels[std::max<std::size_t>(rank, 1) - 1];
    };
    EXPECT_EQ(stats["min"].Number, levels.front());
    EXPECT_EQ(stats["max"].Number, levels.back());
    EXPECT_NEAR(stats["mean"].Number, mean, 1e-9);
    EXPECT_NEAR(stats["stddev"].Number, std::sqrt(squares / n), 1e-9);
    EXPECT_EQ(stats["median"].Number, at(50));
    for (const int p : {1, 5, 25, 75, 95, 99}) {
        EXPECT_EQ(stats["p" + std::to_string(p)].Number, at(p)) << "p" << p;
    }
    EXPECT_NEAR(stats["entropy"].Number, entropy, 1e-9);
    EXPECT_EQ(stats["peak"].Number, peak);
    EXPECT_EQ(stats["peak_level"].Number, peakLevel);
}

TEST(AnalysisNumbers, HistogramStatisticsAreThoseOfThePixels) {
    fixtures::TempFolder dir;
    std::vector<std::string> args{"histogram", "--json"};
    for (const auto& p : kPictures) {
        WriteRgbBmp(dir / (std::string(p.name) + ".bmp"), p.width, p.height, p.rgbAt);
        args.push_back(std::string(p.name) + ".bmp");
    }
    const auto run = RunTool(dir.Path(), args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    const Json records = ParseJson(run.Out);
    // Must stop the test on a mismatch, because the loop below indexes the records by picture.
    ASSERT_EQ(records.Array.size(), std::size(kPictures));
    const char* channels[] = {"red", "green", "blue", "bright"};
    for (std::size_t i = 0; i < std::size(kPictures); ++i) {
        const Picture& p = kPictures[i];
        SCOPED_TRACE(p.name);
        const Json& record = records.Array[i];
        EXPECT_EQ(record["pixels"].Number, p.width * p.height);
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(channels[c]);
            const auto levels = Levels(p, c);
            ExpectStats(record["stats"][channels[c]], levels);
            std::vector<double> counts(256);
            for (const int v : levels) ++counts[static_cast<std::size_t>(v)];
            for (int level = 0; level < 256; ++level) {
                ASSERT_EQ(record[channels[c]].Array[static_cast<std::size_t>(level)].Number,
                          counts[static_cast<std::size_t>(level)]);
            }
        }
    }
    // Known answers, spelt out: the ramp's red runs over every level twice.
    const Json& ramp = records.Array[2]["stats"]["red"];
    // 256 levels at 2 of 512 pixels each give log2(256) = 8 bits. The median is rank 256, index
    // 255 in the sorted levels, and 255 / 2 is level 127.
    EXPECT_EQ(ramp["mean"].Number, 127.5);
    EXPECT_EQ(ramp["entropy"].Number, 8);
    EXPECT_EQ(ramp["median"].Number, 127);
    const Json& two = records.Array[1]["stats"]["red"];  // 4 pixels of 255, 10 of 16
    EXPECT_EQ(two["median"].Number, 16);
    // Rank 11 of 14 lies just past the ten pixels of 16.
    EXPECT_EQ(two["p75"].Number, 255);
}

TEST(AnalysisNumbers, TopColoursAreTheTallysHead) {
    fixtures::TempFolder dir;
    // The pictures hold 1, 2 and 256 colours, so a limit of 3 covers lists shorter than the limit
    // as well as one that is cut.
    std::vector<std::string> args{"colors", "--json", "--top", "3"};
    for (const auto& p : kPictures) {
        WriteRgbBmp(dir / (std::string(p.name) + ".bmp"), p.width, p.height, p.rgbAt);
        args.push_back(std::string(p.name) + ".bmp");
    }
    const auto run = RunTool(dir.Path(), args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    const Json records = ParseJson(run.Out);
    for (std::size_t i = 0; i < std::size(kPictures); ++i) {
        const Picture& p = kPictures[i];
        SCOPED_TRACE(p.name);
        std::map<std::uint32_t, int> tally;
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) ++tally[p.rgbAt(x, y)];
        }
        std::vector<std::pair<int, std::uint32_t>> order;  // (-count, rgb) sorts best first
        for (const auto& [rgb, count] : tally) order.emplace_back(-count, rgb);
        std::sort(order.begin(), order.end());
        const Json& record = records.Array[i];
        EXPECT_EQ(record["colors"].Number, static_cast<double>(tally.size()));
        const auto& top = record["top"].Array;
        ASSERT_EQ(top.size(), std::min<std::size_t>(3, tally.size()));
        for (std::size_t k = 0; k < top.size(); ++k) {
            // Room for the hash sign, six digits and the terminating null; this fits as long as
            // the colours stay within 24 bits.
            char hex[8];
            std::snprintf(hex, sizeof hex, "#%06X", order[k].second);
            EXPECT_EQ(top[k]["color"].String, hex);
            EXPECT_EQ(top[k]["count"].Number, -order[k].first);
            // JSON gives the share as a fraction, 10 / 14 for the commoner colour of "two", where
            // the text form below prints 71.43%.
            EXPECT_DOUBLE_EQ(top[k]["share"].Number,
                             -order[k].first / static_cast<double>(p.width * p.height));
        }
    }
    // The ramp's colours are all tied at 2 pixels: the lowest values come first.
    EXPECT_EQ(records.Array[2]["top"].Array[0]["color"].String, "#00FF00");

    const auto text = RunTool(dir.Path(), {"colors", "--top", "2", "two.bmp"});
    EXPECT_EQ(text.Out, "2\ttwo.bmp\n10\t#103050\t71.43%\n4\t#FF8000\t28.57%\n");
}

}  // namespace
}  // namespace hgm_test
