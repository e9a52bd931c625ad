// The analyses in process on the pixels of a raw RGB file (whole_process.py writes photo.raw
// beside its pictures), for comparison with floor.c's plain loops on the same pixels: hist4 for the
// four level counts, bitset for the distinct count. Each is timed as the unit's method on a whole
// 24-bit bitmap and as the plain API streaming the same pixels in bands (which adds the copy of
// each band and the hand-over to its second thread).
//   HGM_BENCH_RAW=/tmp/peerbench/photo.raw HGM_BENCH_WIDTH=4000 bench_analysis
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "color_set.h"
#include "hgm/channel_histogram.h"
#include "hgm/picture_analysis.h"
#include "hgm/rgb_count.h"
#include "vcl/bitmap.h"
#include "vcl/pixel_format.h"

namespace {

struct Pixels {
    std::vector<std::uint8_t> rgb;
    int width = 0;
    int height = 0;
    vcl::TBitmap bitmap;  // the same pixels as pf24bit
};

void Load(Pixels& p) {
    {
        const char* path = std::getenv("HGM_BENCH_RAW");
        const char* width = std::getenv("HGM_BENCH_WIDTH");
        if (path != nullptr) {
            std::ifstream in(path, std::ios::binary);
            p.rgb.assign(std::istreambuf_iterator<char>(in), {});
        }
        p.width = width != nullptr ? std::atoi(width) : 4000;
        if (p.rgb.size() < static_cast<std::size_t>(p.width) * 3 || p.width <= 0) {
            // No file: a 12-megapixel picture of noise from a fixed seed.
            p.width = 4000;
            p.rgb.resize(std::size_t{4000} * 3000 * 3);
            std::uint32_t x = 20261222;
            for (auto& b : p.rgb) {
                x = x * 1664525u + 1013904223u;
                b = static_cast<std::uint8_t>(x >> 24);
            }
        }
        p.height = static_cast<int>(p.rgb.size() / (static_cast<std::size_t>(p.width) * 3));
        p.bitmap.SetPixelFormat(vcl::pf24bit);
        p.bitmap.SetSize(p.width, p.height);
        for (int y = 0; y < p.height; ++y) {
            const std::uint8_t* in =
                p.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) * 3;
            std::uint8_t* out = p.bitmap.ScanLine(y);
            for (int i = 0; i < p.width * 3; i += 3) {
                out[i] = in[i + 2];
                out[i + 1] = in[i + 1];
                out[i + 2] = in[i];
            }
        }
    }
}

const Pixels& Source() {
    static Pixels pixels;
    static const bool loaded = (Load(pixels), true);
    (void)loaded;
    return pixels;
}

void PerPixel(benchmark::State& state) {
    const Pixels& p = Source();
    const double pixels = static_cast<double>(p.width) * p.height;
    state.counters["ns_per_px"] =
        benchmark::Counter(pixels * static_cast<double>(state.iterations()) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_HistogramMethod(benchmark::State& state) {
    const Pixels& p = Source();
    for (auto _ : state) {
        hgm::TChannelCounts r, g, b, l;
        vcl::TBitmap charts[4];
        hgm::GetHistoGram(p.bitmap, r, g, b, l, charts[0], charts[1], charts[2], charts[3]);
        benchmark::DoNotOptimize(r);
    }
    PerPixel(state);
}
BENCHMARK(BM_HistogramMethod)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DistinctMethod(benchmark::State& state) {
    const Pixels& p = Source();
    for (auto _ : state) benchmark::DoNotOptimize(hgm::GetRGBCount(p.bitmap));
    PerPixel(state);
}
BENCHMARK(BM_DistinctMethod)->Unit(benchmark::kMillisecond)->UseRealTime();

void Streamed(benchmark::State& state, bool counts, bool distinct) {
    const Pixels& p = Source();
    hgm::AnalysisOptions options;
    options.counts = counts;
    options.distinct = distinct;
    const hgm::PixelView view{p.rgb.data(), p.width, p.height, p.width * 3, 3};
    for (auto _ : state) benchmark::DoNotOptimize(hgm::AnalyzePixels(view, options));
    PerPixel(state);
}

void BM_CountsStreamed(benchmark::State& state) {
    Streamed(state, true, false);
}
BENCHMARK(BM_CountsStreamed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DistinctStreamed(benchmark::State& state) {
    Streamed(state, false, true);
}
BENCHMARK(BM_DistinctStreamed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BothStreamed(benchmark::State& state) {
    Streamed(state, true, true);
}
BENCHMARK(BM_BothStreamed)->Unit(benchmark::kMillisecond)->UseRealTime();

// Counting the bits of the full colour set: the CPU's population count (chosen at run time where
// the CPU has it) against the portable loop.
void CountBits(benchmark::State& state, bool portable) {
    std::vector<std::uint64_t> words(hgm::detail::ColorSet::kWords);
    std::uint64_t x = 88172645463325252u;
    for (auto& w : words) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        w = x;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(portable
                                     ? hgm::detail::CountOnesPortable(words.data(), words.size())
                                     : hgm::detail::CountOnes(words.data(), words.size()));
    }
}

void BM_CountSetBits(benchmark::State& state) {
    CountBits(state, false);
}
BENCHMARK(BM_CountSetBits)->Unit(benchmark::kMicrosecond);

void BM_CountSetBitsPortable(benchmark::State& state) {
    CountBits(state, true);
}
BENCHMARK(BM_CountSetBitsPortable)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
