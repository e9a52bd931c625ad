// --depth 16 beside the default on one 16-bit PNG held in memory: the four counts, and the
// distinct colours, of the 8-bit levels and of the stored samples, in one run.
//   HGM_BENCH_PNG16=/tmp/photo16.png bench_depth   (without it: 4000x3000 of a fixed seed)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "codec_fixtures.h"
#include "hgm/picture_analysis.h"

namespace {

const std::vector<std::uint8_t>& File() {
    static const std::vector<std::uint8_t> file = [] {
        if (const char* path = std::getenv("HGM_BENCH_PNG16")) {
            std::ifstream in(path, std::ios::binary);
            return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
        }
        // Gradients with noise in the low bits: nearly every pixel a colour of its own.
        auto f = codectest::MakePngFixture(4000, 3000, PNG_COLOR_TYPE_RGB, 16);
        f.samples.resize(std::size_t{4000} * 3000 * 3);
        std::uint32_t seed = 20270104;
        for (std::size_t i = 0; i < f.samples.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            const std::size_t pixel = i / 3;
            f.samples[i] = static_cast<std::uint16_t>(
                ((pixel % 4000) * 16 + (i % 3) * 9000 + (seed >> 24)) & 0xFFFF);
        }
        return codectest::EncodePng(f);
    }();
    return file;
}

void Run(benchmark::State& state, bool distinct, int depth) {
    hgm::AnalysisOptions options;
    options.counts = !distinct;
    options.distinct = distinct;
    options.depth = depth;
    for (auto _ : state) {
        const hgm::PictureAnalysis a = hgm::AnalyzeBytes(File(), "bench.png", options);
        benchmark::DoNotOptimize(a.pixels);
    }
}

void BM_Histogram(benchmark::State& state) {
    Run(state, false, 8);
}
void BM_HistogramDepth16(benchmark::State& state) {
    Run(state, false, 16);
}
void BM_Colors(benchmark::State& state) {
    Run(state, true, 8);
}
void BM_ColorsDepth16(benchmark::State& state) {
    Run(state, true, 16);
}

BENCHMARK(BM_Histogram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistogramDepth16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Colors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorsDepth16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
