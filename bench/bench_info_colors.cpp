// The information sheet and the distinct colour count against the floor: one streaming read of
// the same pixel bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hgm/bmp_info.h"
#include "hgm/rgb_count.h"
#include "vcl/bitmap.h"
#include "vcl/palette.h"
#include "vcl/pixel_format.h"

namespace {

using vcl::TBitmap;

// A fixed-seed generator, so that every run measures the same pictures.
struct XorShift {
    // Must not start at zero: each shift and exclusive-or of zero gives zero again, so the noise
    // would be constant.
    std::uint32_t state;
    // Each call advances the state and returns it, so the order of calls fixes the picture. From
    // state 1 the steps give 8193, 8193 and then 270369.
    std::uint32_t operator()() noexcept {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// Gradient plus noise can leave the byte range at either end; without the clamp, -4 would wrap to
// 252.
std::uint8_t Level(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Smooth gradients in all three channels with a little noise, as a photograph has.
std::unique_ptr<TBitmap> Photo(int w, int h) {
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetPixelFormat(vcl::pf24bit);
    bmp->SetSize(w, h);
    XorShift rng{12345};
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bmp->ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t n = rng();
            // One draw serves all three channels, each taking its own three bits and shifting 0..7
            // to -4..3. For n = 343 the fields are 7, 2 and 5, giving noise of 3, -2 and 1.
            const int noise[3] = {int(n & 7) - 4, int((n >> 3) & 7) - 4, int((n >> 6) & 7) - 4};
            row[3 * x] = Level((x + y) * 255 / (w + h) + noise[0]);
            row[3 * x + 1] = Level(y * 255 / h + noise[1]);
            row[3 * x + 2] = Level(x * 255 / w + noise[2]);
        }
    }
    return bmp;
}

std::unique_ptr<TBitmap> FewColours(int w, int h) {
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetPixelFormat(vcl::pf24bit);
    bmp->SetSize(w, h);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bmp->ScanLine(y);
        for (int x = 0; x < w; ++x) {
            // Tiles of 64 x 64 pixels take one of sixteen values, repeating along the diagonals.
            // At x = 128, y = 64 the value is 2 + 1 = 3, which gives the bytes 48, 207 and 15. The
            // first byte alone differs for each value, so there are exactly sixteen colours once
            // all values occur.
            const int c = ((x / 64) + (y / 64)) % 16;
            row[3 * x] = static_cast<std::uint8_t>(c * 16);
            row[3 * x + 1] = static_cast<std::uint8_t>(255 - c * 16);
            row[3 * x + 2] = static_cast<std::uint8_t>(c * 5);
        }
    }
    return bmp;
}

// An odd multiplier permutes the 24-bit values: no two pixels alike.
std::unique_ptr<TBitmap> AllDistinct(int w, int h) {
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetPixelFormat(vcl::pf24bit);
    bmp->SetSize(w, h);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bmp->ScanLine(y);
        for (int x = 0; x < w; ++x) {
            // Only the low 24 bits are stored, so the colours stay distinct as long as w * h does
            // not exceed 2^24; the 2048 x 2048 picture uses 2^22 of them. The unsigned product
            // wraps by design: pixel 1 gives 0x9E3779B1, stored as B1, 79, 37.
            const std::uint32_t c = (static_cast<std::uint32_t>(y * w + x) * 2654435761u);
            row[3 * x] = static_cast<std::uint8_t>(c);
            row[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(c >> 16);
        }
    }
    return bmp;
}

std::unique_ptr<TBitmap> Palette8(int w, int h) {
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetPixelFormat(vcl::pf8bit);
    bmp->SetSize(w, h);
    std::vector<vcl::TPaletteEntry> entries;
    // The entries differ in red, so all 256 are different colours: entry 200 is RGB(200, 55, 100).
    for (unsigned i = 0; i < 256; ++i)
        entries.push_back(vcl::ToPaletteEntry(vcl::RGB(i, 255 - i, i / 2)));
    bmp->SetPaletteEntries(entries);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bmp->ScanLine(y);
        // Each byte is a palette index, and the cast keeps the low eight bits: 300 ^ 5 = 297
        // becomes 41. A row of 256 pixels or more uses every index.
        for (int x = 0; x < w; ++x) row[x] = static_cast<std::uint8_t>(x ^ y);
    }
    return bmp;
}

const TBitmap& LargePhoto() {
    // Built on the first call and kept until the program ends, so the floor and the count read the
    // very same pixels. Callers fetch it as an argument, before the timed loop starts, so building
    // it is never measured.
    static const auto bmp = Photo(4000, 3000);
    return *bmp;
}

// Uses the full row length, the same one ReadAll walks, so the reported rate matches the bytes it
// read.
std::int64_t PixelBytes(const TBitmap& bmp) {
    return static_cast<std::int64_t>(bmp.RowBytes()) * bmp.Height();
}

// The floor: every pixel byte read once, eight at a time.
void ReadAll(benchmark::State& state, const TBitmap& bmp) {
    for (auto _ : state) {
        std::uint64_t sum = 0;
        const int height = bmp.Height();
        const std::size_t bytes = bmp.RowBytes();
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = bmp.ScanLine(y);
            std::size_t i = 0;
            for (; i + 8 <= bytes; i += 8) {
                std::uint64_t v;
                // As memcpy has no alignment requirement, the row may start at any address.
                std::memcpy(&v, row + i, sizeof v);
                sum += v;
            }
            for (; i < bytes; ++i) sum += row[i];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * PixelBytes(bmp));
}

const TBitmap& LargeFew() {
    static const auto bmp = FewColours(4000, 3000);
    return *bmp;
}
const TBitmap& LargeDistinct() {
    static const auto bmp = AllDistinct(2048, 2048);
    return *bmp;
}
const TBitmap& SmallPhoto() {
    static const auto bmp = Photo(640, 480);
    return *bmp;
}

void RunCount(benchmark::State& state, const TBitmap& bmp) {
    std::int32_t colours = 0;
    for (auto _ : state) {
        colours = hgm::GetRGBCount(bmp);
        benchmark::DoNotOptimize(colours);
    }
    // Reporting the last count lets a run be checked against the picture: the tiled one holds 16
    // colours and the all-distinct one 2048 * 2048 = 4194304.
    state.counters["colours"] = colours;
    state.SetBytesProcessed(state.iterations() * PixelBytes(bmp));
}

// Each floor runs beside the counts over the same bytes, so that both meet the same load.
void BM_Floor_StreamingRead_4000x3000(benchmark::State& state) {
    ReadAll(state, LargePhoto());
}
BENCHMARK(BM_Floor_StreamingRead_4000x3000)->Unit(benchmark::kMillisecond);

void BM_RGBCount_Photo_4000x3000(benchmark::State& state) {
    RunCount(state, LargePhoto());
}
BENCHMARK(BM_RGBCount_Photo_4000x3000)->Unit(benchmark::kMillisecond);

void BM_RGBCount_16Colours_4000x3000(benchmark::State& state) {
    RunCount(state, LargeFew());
}
BENCHMARK(BM_RGBCount_16Colours_4000x3000)->Unit(benchmark::kMillisecond);

void BM_Floor_StreamingRead_2048x2048(benchmark::State& state) {
    ReadAll(state, LargeDistinct());
}
BENCHMARK(BM_Floor_StreamingRead_2048x2048)->Unit(benchmark::kMillisecond);

void BM_RGBCount_AllDistinct_2048x2048(benchmark::State& state) {
    RunCount(state, LargeDistinct());
}
BENCHMARK(BM_RGBCount_AllDistinct_2048x2048)->Unit(benchmark::kMillisecond);

void BM_Floor_StreamingRead_640x480(benchmark::State& state) {
    ReadAll(state, SmallPhoto());
}
BENCHMARK(BM_Floor_StreamingRead_640x480)->Unit(benchmark::kMicrosecond);

void BM_RGBCount_Photo_640x480(benchmark::State& state) {
    RunCount(state, SmallPhoto());
}
BENCHMARK(BM_RGBCount_Photo_640x480)->Unit(benchmark::kMicrosecond);

void RunInfo(benchmark::State& state, const TBitmap& bmp) {
    // The sheet and the strings are reused by every iteration, so the figure is for refilling
    // existing outputs, not for creating them.
    TBitmap sheet;
    std::string palette, pixel, byte, bit;
    for (auto _ : state) {
        hgm::GetBMPInfo(bmp, sheet, palette, pixel, byte, bit);
        benchmark::DoNotOptimize(byte.data());
    }
    // The label shows the text the last iteration left. No byte rate is set, so the result reads
    // as time per call.
    state.SetLabel(byte);
}

void BM_BMPInfo_24bit_4000x3000(benchmark::State& state) {
    RunInfo(state, LargePhoto());
}
BENCHMARK(BM_BMPInfo_24bit_4000x3000)->Unit(benchmark::kMicrosecond);

void BM_BMPInfo_8bit_1024x768(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count; the
    // static keeps the picture from being rebuilt each time.
    static const auto bmp = Palette8(1024, 768);
    RunInfo(state, *bmp);
}
BENCHMARK(BM_BMPInfo_8bit_1024x768)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
