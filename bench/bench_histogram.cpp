// The histogram's counting pass against the cost of merely reading the same pixel bytes, and the
// gradient painter at the chart strip's size and at a large one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>

#include "hgm/channel_histogram.h"
#include "hgm/gradation.h"
#include "vcl/bitmap.h"
#include "vcl/canvas.h"
#include "vcl/pixel_format.h"

namespace {

// Photo-like content: smooth gradients in each channel plus noise from a fixed seed.
void MakePhoto(vcl::TBitmap& bmp, int w, int h, vcl::TPixelFormat format) {
    // The content is written while the bitmap is still pf24bit, because the loop below addresses
    // three bytes per pixel; the requested format is applied only once all rows are filled.
    bmp.SetPixelFormat(vcl::pf24bit);
    bmp.SetSize(w, h);
    // The fixed seed gives repeated runs of one build the same picture. How the distribution maps
    // the generator's output is left to the standard library, so another library may produce
    // different noise.
    std::mt19937 rng(20261222);
    std::uniform_int_distribution<int> noise(-8, 8);
    const auto level = [&](int base) {
        // The clamp has to come before the cast: a base of 2 with noise of -8 gives -6, which
        // would otherwise wrap to 250 and put a bright speck in a dark area.
        return static_cast<std::uint8_t>(std::clamp(base + noise(rng), 0, 255));
    };
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            // Bytes lie in blue, green, red order. The multiplication must come before the integer
            // division, since x / w alone is 0 throughout. With w = 4000 and x = 2000, blue is 40
            // + 90 = 130 before noise.
            row[3 * x] = level(40 + 180 * x / w);
            row[3 * x + 1] = level(20 + 200 * y / h);
            row[3 * x + 2] = level(255 * (x + y) / (w + h));
        }
    }
    if (format != vcl::pf24bit) bmp.SetPixelFormat(format);
}

// Widening the first factor makes the whole product 64-bit. Row padding is not counted: 640 x 480
// at 24 bits gives 921600 bytes.
std::int64_t PixelBytes(const vcl::TBitmap& bmp) {
    return static_cast<std::int64_t>(bmp.Width()) * bmp.Height() *
           vcl::BitsPerPixel(bmp.PixelFormat()) / 8;
}

// The floor: one streaming pass over the pixel bytes of every row, eight bytes at a time.
void BM_ReadFloor(benchmark::State& state) {
    vcl::TBitmap source;
    MakePhoto(source, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
              static_cast<vcl::TPixelFormat>(state.range(2)));
    // The division gives the bytes that hold pixels in one row, so padding stays out of the pass.
    // It needs a height above zero.
    const std::size_t rowBytes = static_cast<std::size_t>(PixelBytes(source) / source.Height());
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (int y = 0; y < source.Height(); ++y) {
            const std::uint8_t* row = std::as_const(source).ScanLine(y);
            std::size_t i = 0;
            for (; i + 8 <= rowBytes; i += 8) {
                std::uint64_t word;
                // Copying through memcpy reads eight bytes without any demand on the row's
                // alignment and without breaking the aliasing rules.
                std::memcpy(&word, row + i, 8);
                sum += word;
            }
            // Takes the up to seven bytes left over. The registered sizes leave none: 640 * 3 =
            // 1920 bytes is exactly 240 words.
            for (; i < rowBytes; ++i) sum += row[i];
        }
        // The sum may wrap and its value is of no interest; handing it over keeps the compiler
        // from dropping the reads.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * PixelBytes(source));
    state.SetItemsProcessed(state.iterations() * source.Width() * source.Height());
}

void BM_GetHistoGram(benchmark::State& state) {
    vcl::TBitmap source;
    MakePhoto(source, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
              static_cast<vcl::TPixelFormat>(state.range(2)));
    // Counts and charts outlive the iterations, so constructing and destroying them is not timed.
    hgm::TChannelCounts red, green, blue, bright;
    vcl::TBitmap redBmp, greenBmp, blueBmp, brightBmp;
    for (auto _ : state) {
        hgm::GetHistoGram(source, red, green, blue, bright, redBmp, greenBmp, blueBmp, brightBmp);
        benchmark::DoNotOptimize(red.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * PixelBytes(source));
    state.SetItemsProcessed(state.iterations() * source.Width() * source.Height());
}

// Applied to both the floor and the histogram, so their results pair up row by row. The order of
// the arguments must match the range(0), range(1) and range(2) that both functions read.
void Sources(benchmark::internal::Benchmark* b) {
    b->ArgNames({"w", "h", "format"});
    b->Args({640, 480, vcl::pf24bit});
    b->Args({4000, 3000, vcl::pf24bit});
    b->Args({8000, 6000, vcl::pf24bit});
    b->Args({4000, 3000, vcl::pf32bit});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReadFloor)->Apply(Sources);
BENCHMARK(BM_GetHistoGram)->Apply(Sources);

// One colour throughout: every pixel hits the same four counters, the worst case for a single
// set of counters, where each increment waits for the one before.
void BM_GetHistoGramFlat(benchmark::State& state) {
    vcl::TBitmap source;
    source.SetPixelFormat(vcl::pf24bit);
    source.SetSize(4000, 3000);
    for (int y = 0; y < source.Height(); ++y) {
        std::memset(source.ScanLine(y), 0x80, source.RowBytes());
    }
    hgm::TChannelCounts red, green, blue, bright;
    vcl::TBitmap redBmp, greenBmp, blueBmp, brightBmp;
    for (auto _ : state) {
        hgm::GetHistoGram(source, red, green, blue, bright, redBmp, greenBmp, blueBmp, brightBmp);
        benchmark::DoNotOptimize(red.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * PixelBytes(source));
    state.SetItemsProcessed(state.iterations() * source.Width() * source.Height());
}
BENCHMARK(BM_GetHistoGramFlat)->Unit(benchmark::kMillisecond);

// The four charts alone, drawn from counts of a photo-like spread.
void BM_DrawCharts(benchmark::State& state) {
    hgm::TChannelCounts counts{};
    for (int v = 0; v < 256; ++v) {
        // Multiplying by 37 modulo 101 scatters neighbouring bars between 20000 and 38000: level 3
        // gives 111 % 101 = 10, so 21800, while level 30 reaches 100, so 38000.
        counts[static_cast<std::size_t>(v)] = 20000 + 180 * ((v * 37) % 101);
    }
    vcl::TBitmap charts[4];
    for (auto _ : state) {
        hgm::DrawHistogramCharts(counts, counts, counts, counts, charts[0], charts[1], charts[2],
                                 charts[3]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawCharts)->Unit(benchmark::kMicrosecond);

void BM_MakeGradation(benchmark::State& state) {
    vcl::TBitmap target;
    target.SetPixelFormat(vcl::pf24bit);
    target.SetSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // The handle is requested before the loop so that any work done on first use stays out of the
    // timing.
    target.Canvas().Handle();
    for (auto _ : state) {
        hgm::MakeGradation(target, vcl::clBlack, vcl::clWhite, hgm::gsVertical);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * target.Width() * target.Height());
}
BENCHMARK(BM_MakeGradation)
    ->ArgNames({"w", "h"})
    ->Args({257, 8})
    ->Args({1000, 1000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
