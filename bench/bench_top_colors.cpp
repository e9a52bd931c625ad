// The most frequent colours against the plain distinct count on the same photo-like picture:
// FindTopColors keeps a counter per colour where GetRGBCount keeps a bit, and should stay within
// twice its time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "hgm/rgb_count.h"
#include "hgm/top_colors.h"
#include "vcl/bitmap.h"
#include "vcl/pixel_format.h"

namespace {

using vcl::TBitmap;

std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) noexcept {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

// Smooth value noise in [0, 1]: a lattice every `cell` pixels, blended between.
double Smooth(int x, int y, int cell, std::uint32_t seed) noexcept {
    const int cx = x / cell, cy = y / cell;
    const double fx = double(x % cell) / cell, fy = double(y % cell) / cell;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const auto at = [&](int i, int j) {
        return Hash(std::uint32_t(cx + i), std::uint32_t(cy + j), seed) / 4294967295.0;
    };
    const double top = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
    const double bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
    return top + (bottom - top) * sy;
}

std::uint8_t Level(double v) noexcept {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// A photograph's statistics in outline: a scene of broad regions whose light and colour change
// slowly, finer structure on top, and grain of a few levels in the light (less in the colour, as
// JPEG's subsampled chroma leaves it). About two million distinct colours at 4000x3000.
std::unique_ptr<TBitmap> PhotoLike(int w, int h) {
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetPixelFormat(vcl::pf24bit);
    bmp->SetSize(w, h);
    constexpr double kChroma = 70;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bmp->ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const double light = 0.55 * Smooth(x, y, 800, 1) + 0.3 * Smooth(x, y, 150, 2) +
                                 0.15 * Smooth(x, y, 25, 3);
            const double u = kChroma * (Smooth(x, y, 600, 4) - 0.5) +
                             0.3 * kChroma * (Smooth(x, y, 70, 5) - 0.5);
            const double v = kChroma * (Smooth(x, y, 500, 6) - 0.5) +
                             0.3 * kChroma * (Smooth(x, y, 90, 8) - 0.5);
            const std::uint32_t n = Hash(std::uint32_t(x), std::uint32_t(y), 7);
            const double grey = 10 + 235 * light + (int(n % 5) - 2);
            const double cu = u + (int((n >> 8) % 5) - 2);
            const double cv = v + (int((n >> 16) % 5) - 2);
            row[3 * x + 2] = Level(grey + 1.4 * cv);
            row[3 * x + 1] = Level(grey - 0.34 * cu - 0.71 * cv);
            row[3 * x] = Level(grey + 1.77 * cu);
        }
    }
    return bmp;
}

const TBitmap& Photo12MP() {
    static const auto bmp = PhotoLike(4000, 3000);
    return *bmp;
}

void BM_RGBCount_PhotoLike_4000x3000(benchmark::State& state) {
    const TBitmap& photo = Photo12MP();  // made before the clock starts
    std::int32_t colours = 0;
    for (auto _ : state) {
        colours = hgm::GetRGBCount(photo);
        benchmark::DoNotOptimize(colours);
    }
    state.counters["colours"] = colours;
}
BENCHMARK(BM_RGBCount_PhotoLike_4000x3000)->Unit(benchmark::kMillisecond);

void BM_TopColors_PhotoLike_4000x3000(benchmark::State& state) {
    const TBitmap& photo = Photo12MP();
    hgm::TopColors top;
    for (auto _ : state) {
        top = hgm::FindTopColors(photo, static_cast<std::size_t>(state.range(0)));
        benchmark::DoNotOptimize(top.top.data());
    }
    state.counters["colours"] = top.distinct;
}
BENCHMARK(BM_TopColors_PhotoLike_4000x3000)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
