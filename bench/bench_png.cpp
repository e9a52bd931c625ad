// The PNG reader and writer on a 12-megapixel photo-like picture and on a palette picture of the
// same size. Decoding goes straight into the bitmap's rows, so its cost should be libpng's
// inflate and unfiltering alone; the picture loader adds one file read on top.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "vcl/bitmap.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Smooth ramps with a little noise: compresses about as well as a photograph does.
void MakePhoto(vcl::TBitmap& bmp) {
    bmp.SetPixelFormat(vcl::pf24bit);
    bmp.SetSize(kWidth, kHeight);
    std::uint32_t seed = 1;
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> 29);
            row[3 * x] = static_cast<std::uint8_t>(x / 16 + noise);
            row[3 * x + 1] = static_cast<std::uint8_t>(y / 12 + noise);
            row[3 * x + 2] = static_cast<std::uint8_t>((x + y) / 28 + noise);
        }
    }
}

void MakePalettePicture(vcl::TBitmap& bmp) {
    MakePhoto(bmp);
    bmp.SetPixelFormat(vcl::pf8bit);
}

std::vector<std::uint8_t> Encode(const vcl::TBitmap& bmp) {
    vcl::TMemoryStream out;
    vcl::WritePng(bmp, out);
    return {out.Memory().begin(), out.Memory().end()};
}

template <void (*Make)(vcl::TBitmap&)>
void BM_ReadPng(benchmark::State& state) {
    vcl::TBitmap source;
    Make(source);
    const std::vector<std::uint8_t> file = Encode(source);
    for (auto _ : state) {
        vcl::TBytesStream in(file);
        vcl::TBitmap bmp;
        vcl::ReadPng(in, bmp);
        benchmark::DoNotOptimize(bmp.ScanLine(0));
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    state.counters["file_bytes"] = static_cast<double>(file.size());
}

template <void (*Make)(vcl::TBitmap&)>
void BM_WritePng(benchmark::State& state) {
    vcl::TBitmap source;
    Make(source);
    vcl::TMemoryStream out;
    for (auto _ : state) {
        out.SetSize(0);
        out.SetPosition(0);
        vcl::WritePng(source, out);
        benchmark::DoNotOptimize(out.Memory().data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK(BM_ReadPng<MakePhoto>)->Name("BM_ReadPng/photo24")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPng<MakePalettePicture>)
    ->Name("BM_ReadPng/palette8")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePng<MakePhoto>)->Name("BM_WritePng/photo24")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePng<MakePalettePicture>)
    ->Name("BM_WritePng/palette8")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
