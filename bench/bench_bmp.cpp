// The BMP writer and reader on a 12-megapixel picture against the floor: one memcpy of the same
// pixel bytes (into a reused and into a fresh buffer). BmpFileSize is measured to show that it
// costs nothing per pixel.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "vcl/bitmap.h"
#include "vcl/bmp.h"
#include "vcl/memory_stream.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

void MakePicture(vcl::TBitmap& bmp, vcl::TPixelFormat format) {
    bmp.SetPixelFormat(format);
    bmp.SetSize(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        for (std::size_t i = 0; i < bmp.RowBytes(); ++i)
            row[i] = static_cast<std::uint8_t>(i + static_cast<std::size_t>(y));
    }
}

std::int64_t Bytes(const vcl::TBitmap& bmp) {
    return static_cast<std::int64_t>(bmp.RowBytes()) * bmp.Height();
}

void BM_CopyFloor(benchmark::State& state) {
    vcl::TBitmap bmp;
    MakePicture(bmp, vcl::pf24bit);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(Bytes(bmp)));
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            std::memcpy(out.data() + static_cast<std::size_t>(y) * bmp.RowBytes(), bmp.ScanLine(y),
                        bmp.RowBytes());
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * Bytes(bmp));
}
BENCHMARK(BM_CopyFloor)->Unit(benchmark::kMillisecond);

// The same copy into a fresh buffer each time: large blocks come fresh from the system, so this
// includes first-touch page faults, as every write into a new stream does.
void BM_CopyFloorFreshBuffer(benchmark::State& state) {
    vcl::TBitmap bmp;
    MakePicture(bmp, static_cast<vcl::TPixelFormat>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::uint8_t> out;
        out.reserve(static_cast<std::size_t>(Bytes(bmp)));
        for (int y = 0; y < kHeight; ++y) {
            out.insert(out.end(), bmp.ScanLine(y), bmp.ScanLine(y) + bmp.RowBytes());
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * Bytes(bmp));
}
BENCHMARK(BM_CopyFloorFreshBuffer)
    ->Arg(vcl::pf8bit)
    ->Arg(vcl::pf24bit)
    ->Unit(benchmark::kMillisecond);

void BM_WriteBmp(benchmark::State& state) {
    vcl::TBitmap bmp;
    MakePicture(bmp, static_cast<vcl::TPixelFormat>(state.range(0)));
    for (auto _ : state) {
        vcl::TMemoryStream stream;  // fresh each time, as a caller measuring the size has it
        vcl::WriteBmp(bmp, stream);
        benchmark::DoNotOptimize(stream.Memory().data());
    }
    state.SetBytesProcessed(state.iterations() * Bytes(bmp));
}
BENCHMARK(BM_WriteBmp)
    ->Arg(vcl::pf8bit)
    ->Arg(vcl::pf24bit)
    ->Arg(vcl::pf32bit)
    ->Unit(benchmark::kMillisecond);

void BM_BmpFileSize(benchmark::State& state) {
    vcl::TBitmap bmp;
    MakePicture(bmp, vcl::pf8bit);
    for (auto _ : state) benchmark::DoNotOptimize(vcl::BmpFileSize(bmp));
}
BENCHMARK(BM_BmpFileSize);

void BM_ReadBmp(benchmark::State& state) {
    vcl::TBitmap bmp;
    MakePicture(bmp, static_cast<vcl::TPixelFormat>(state.range(0)));
    vcl::TMemoryStream file;
    vcl::WriteBmp(bmp, file);
    for (auto _ : state) {
        vcl::TBytesStream stream(file.Memory());
        vcl::TBitmap loaded;
        vcl::ReadBmp(stream, loaded);
        benchmark::DoNotOptimize(loaded.ScanLine(0));
    }
    state.SetBytesProcessed(state.iterations() * Bytes(bmp));
}
BENCHMARK(BM_ReadBmp)->Arg(vcl::pf8bit)->Arg(vcl::pf24bit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
