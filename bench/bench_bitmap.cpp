// The bitmap layer's hot paths: Assign of a large picture, the conversions the analyses run
// (pf32bit and palettes to pf24bit, and back into a palette), the first write after Assign, and the
// chart drawing the histogram does (256 short vertical lines, a frame, a fill).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <utility>

#include "vcl/bitmap.h"
#include "vcl/canvas.h"
#include "vcl/pixel_format.h"

namespace {

// Noisy content in `format`, made through pf24bit.
void MakeNoise(vcl::TBitmap& bmp, int w, int h, vcl::TPixelFormat format) {
    bmp.SetPixelFormat(vcl::pf24bit);
    bmp.SetSize(w, h);
    std::mt19937 rng(7);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < 3 * w; ++x) row[x] = static_cast<std::uint8_t>(rng());
    }
    bmp.SetPixelFormat(format);
}

void SetPixelsProcessed(benchmark::State& state, const vcl::TBitmap& bmp) {
    state.SetItemsProcessed(state.iterations() * bmp.Width() * bmp.Height());
}

// Assign shares the pixels: the cost must not grow with the picture.
void BM_AssignLarge(benchmark::State& state) {
    vcl::TBitmap source;
    MakeNoise(source, static_cast<int>(state.range(0)), 3000, vcl::pf24bit);
    for (auto _ : state) {
        vcl::TBitmap copy;
        copy.Assign(source);
        benchmark::DoNotOptimize(std::as_const(copy).ScanLine(0));  // still shared
    }
}
BENCHMARK(BM_AssignLarge)->Arg(400)->Arg(4000);

// Convert a working copy to pf24bit, as the analyses do: Assign, then SetPixelFormat.
void BM_ToTwentyFour(benchmark::State& state) {
    vcl::TBitmap source;
    MakeNoise(source, 4000, 3000, static_cast<vcl::TPixelFormat>(state.range(0)));
    for (auto _ : state) {
        vcl::TBitmap copy;
        copy.Assign(source);
        copy.SetPixelFormat(vcl::pf24bit);
        benchmark::DoNotOptimize(static_cast<const vcl::TBitmap&>(copy).ScanLine(0));
    }
    SetPixelsProcessed(state, source);
}
BENCHMARK(BM_ToTwentyFour)
    ->Arg(vcl::pf32bit)
    ->Arg(vcl::pf8bit)
    ->Arg(vcl::pf4bit)
    ->Arg(vcl::pf16bit)
    ->Arg(vcl::pf24bit)
    ->Unit(benchmark::kMillisecond);

// Nearest-entry mapping into the default 8-bit palette: noise is the worst case for the cache.
void BM_IntoPalette(benchmark::State& state) {
    vcl::TBitmap source;
    MakeNoise(source, 1000, 1000, vcl::pf24bit);
    for (auto _ : state) {
        vcl::TBitmap copy;
        copy.Assign(source);
        copy.SetPixelFormat(static_cast<vcl::TPixelFormat>(state.range(0)));
        benchmark::DoNotOptimize(static_cast<const vcl::TBitmap&>(copy).ScanLine(0));
    }
    SetPixelsProcessed(state, source);
}
BENCHMARK(BM_IntoPalette)->Arg(vcl::pf8bit)->Arg(vcl::pf4bit)->Unit(benchmark::kMillisecond);

// The first write after Assign copies the store once; later writes do not.
void BM_FirstWriteAfterAssign(benchmark::State& state) {
    vcl::TBitmap source;
    MakeNoise(source, 4000, 3000, vcl::pf24bit);
    for (auto _ : state) {
        vcl::TBitmap copy;
        copy.Assign(source);
        copy.ScanLine(0)[0] = 1;
        copy.ScanLine(1)[0] = 1;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.RowBytes()) *
                            source.Height());
}
BENCHMARK(BM_FirstWriteAfterAssign)->Unit(benchmark::kMillisecond);

// One histogram chart's drawing: frame, baseline and 256 bars of up to 100 pixels.
void BM_ChartLines(benchmark::State& state) {
    vcl::TBitmap chart;
    chart.SetPixelFormat(static_cast<vcl::TPixelFormat>(state.range(0)));
    chart.SetSize(258, 111);
    vcl::TCanvas& canvas = chart.Canvas();
    for (auto _ : state) {
        canvas.Pen().Color = vcl::clBlack;
        canvas.Brush().Color = vcl::clWhite;
        canvas.Rectangle(0, 0, 258, 111);
        canvas.MoveTo(0, 101);
        canvas.LineTo(258, 101);
        canvas.Pen().Color = vcl::clRed;
        for (int i = 0; i < 256; ++i) {
            canvas.MoveTo(i + 1, 100);
            canvas.LineTo(i + 1, 100 - (i * 37) % 101);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ChartLines)->Arg(vcl::pfDevice)->Arg(vcl::pf8bit);

}  // namespace

BENCHMARK_MAIN();
