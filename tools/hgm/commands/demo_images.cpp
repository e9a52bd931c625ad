/*
 * Paints two pictures pixel by pixel from arithmetic alone. The landscape rests on value noise:
 * Hash scrambles a grid point and a seed, Lattice scales the result to 0..1, and Noise blends
 * neighbouring points in several layers. Colours are mixed as doubles, and Level rounds them to
 * bytes at the last step. Each use of noise adds its own offset to the seed, so clouds, hills and
 * grain do not share a pattern. The palette picture uses no noise: its bytes are indexes into a
 * colour table set before the rows are written.
 */
#include "commands/demo_images.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "vcl/bitmap.h"

namespace hgm::cli {
namespace {

struct Rgb {
    double r, g, b;
};

// A t of 0 gives a and 1 gives b. Nothing is clamped here, so callers keep t in that range.
Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Relies on unsigned arithmetic wrapping, and on * binding tighter than ^. The shifts and
// multiplications spread each input bit, so neighbouring points get unrelated values.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

// The divisor is 2^32 - 1, so both 0 and 1 can occur. Negative coordinates wrap to large unsigned
// values and hash like others.
double Lattice(int x, int y, std::uint32_t seed) {
    return Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) / 4294967295.0;
}

// Smooth value noise in [0, 1] with `octaves` layers, finest last.
double Noise(double x, double y, std::uint32_t seed, int octaves) {
    // Each layer has half the weight and twice the frequency of the one before. Five layers weigh
    // 0.96875 together, and dividing by that sum restores the full range; octaves must be at least
    // 1, or this is 0 / 0.
    double sum = 0.0;
    double weight = 0.5;
    double total = 0.0;
    for (int o = 0; o < octaves; ++o) {
        // floor, not a bare cast, which would round -0.5 up to 0 and make the fraction negative.
        const int x0 = static_cast<int>(std::floor(x));
        const int y0 = static_cast<int>(std::floor(y));
        const double fx = x - x0;
        const double fy = y - y0;
        // This curve has zero slope at 0 and 1, so cells join without creases. A fraction of 0.25
        // becomes 0.15625.
        const double sx = fx * fx * (3 - 2 * fx);
        const double sy = fy * fy * (3 - 2 * fy);
        const auto s = seed + static_cast<std::uint32_t>(o) * 101u;
        const double top = Lattice(x0, y0, s) + (Lattice(x0 + 1, y0, s) - Lattice(x0, y0, s)) * sx;
        const double bottom =
            Lattice(x0, y0 + 1, s) + (Lattice(x0 + 1, y0 + 1, s) - Lattice(x0, y0 + 1, s)) * sx;
        sum += weight * (top + (bottom - top) * sy);
        total += weight;
        weight *= 0.5;
        x *= 2.0;
        y *= 2.0;
    }
    return sum / total;
}

// Clamps before narrowing: 260 becomes 255, where a bare cast would wrap it to 4.
std::uint8_t Level(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

void MakePhotoLikePicture(vcl::TBitmap& bitmap, int width, int height, std::uint32_t seed) {
    bitmap.SetPixelFormat(vcl::pf24bit);
    bitmap.SetSize(width, height);
    // Measures in units of the shorter side, so the scene keeps its proportions at any size: at
    // 640x480, u runs from 0 to about 1.33 and v to about 1.
    const double scale = 1.0 / std::max(1, std::min(width, height));
    const Rgb skyTop{40, 90, 170}, skyLow{200, 215, 230}, sun{255, 240, 200};
    const Rgb hillNear{60, 95, 55}, hillFar{110, 130, 150};
    const Rgb grass{85, 125, 45}, soil{120, 95, 60};
    const double sunX = 0.72 * width * scale, sunY = 0.22 * height * scale;
    // The ridge line of the far hills and of the near field, one height per column.
    std::vector<double> far(static_cast<std::size_t>(width)), near(far.size());
    for (int x = 0; x < width; ++x) {
        const double u = x * scale;
        far[static_cast<std::size_t>(x)] = (0.45 + 0.12 * Noise(u * 3, 0.5, seed + 1, 5)) * height;
        // The far ridge lies at 45 to 57 percent of the height and this one at 54 to 76. Where
        // this one is the higher, the column has no hills, as the sky test comes first.
        near[static_cast<std::size_t>(x)] =
            (0.62 + 0.08 * std::sin(u * 4.0) + 0.06 * Noise(u * 5, 3.5, seed + 2, 4)) * height;
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        const double v = y * scale;
        for (int x = 0; x < width; ++x) {
            const double u = x * scale;
            const auto xi = static_cast<std::size_t>(x);
            Rgb c;
            if (y < far[xi]) {
                c = Mix(skyTop, skyLow, std::min(1.0, static_cast<double>(y) / far[xi]));
                const double d = std::hypot(u - sunX, v - sunY);
                // Full sun colour up to a distance of 1/30, fading to none at 0.2.
                c = Mix(c, sun, std::clamp(1.2 - d * 6.0, 0.0, 1.0));
                const double cloud = Noise(u * 4, v * 9, seed + 3, 5);
                c = Mix(c, Rgb{245, 245, 250}, std::clamp((cloud - 0.55) * 2.5, 0.0, 0.8));
            } else if (y < near[xi]) {
                // The floor of 1 keeps a very thin band of hills from dividing by almost nothing.
                const double t = (y - far[xi]) / std::max(1.0, near[xi] - far[xi]);
                c = Mix(hillFar, hillNear, t);
                c = Mix(c, Rgb{30, 50, 30}, 0.5 * Noise(u * 12, v * 12, seed + 4, 4));
            } else {
                const double t = Noise(u * 8, v * 20, seed + 5, 6);
                c = Mix(grass, soil, t);
                const double depth = (y - near[xi]) / std::max(1.0, height - near[xi]);
                c = Mix(c, Rgb{c.r * 1.25, c.g * 1.25, c.b * 1.1}, depth);
            }
            // Sensor grain, independent per channel: what gives a photo its many colours.
            const auto grain = [&](std::uint32_t channel) {
                // Shifts a channel by at most 6 levels either way.
                return (Lattice(x, y, seed + 6 + channel) - 0.5) * 12.0;
            };
            // A pf24bit row stores blue, green, red.
            row[3 * xi + 0] = Level(c.b + grain(0));
            row[3 * xi + 1] = Level(c.g + grain(1));
            row[3 * xi + 2] = Level(c.r + grain(2));
        }
    }
}

void MakePalettePicture(vcl::TBitmap& bitmap) {
    constexpr int kWidth = 320, kHeight = 240, kColors = 64;
    std::vector<vcl::TPaletteEntry> palette;
    for (int i = 0; i < kColors; ++i) {
        // A hue wheel alone has one brightness throughout; vary it so the chart has a shape.
        const double hue = 2 * std::numbers::pi * i / kColors;
        const double light = 0.35 + 0.65 * (0.5 + 0.5 * std::sin(3 * hue));
        const auto level = [&](double shift) {
            return Level(light * (127.5 + 127.5 * std::cos(hue + shift)));
        };
        // The three channels are cosines a third of a turn apart. For i = 0 the light is 0.675,
        // which gives 172, 43 and 43.
        palette.push_back(
            {level(0), level(-2 * std::numbers::pi / 3), level(2 * std::numbers::pi / 3), 0});
    }
    bitmap.SetPixelFormat(vcl::pf8bit);
    bitmap.SetPaletteEntries(palette);
    bitmap.SetSize(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            const double dx = x - kWidth / 2.0, dy = y - kHeight / 2.0;
            const double ring = std::hypot(dx, dy) / 3.0;
            // One whole palette per turn, so the spiral has no seam.
            const double turn = std::atan2(dy, dx) / (2 * std::numbers::pi) * kColors;
            // The turn runs from -32 to 32, so adding 128 keeps the sum positive and % cannot give
            // a negative index. At the left edge the turn jumps by 64, which is 0 modulo the
            // palette size.
            row[x] =
                static_cast<std::uint8_t>(static_cast<int>(ring + turn + 2 * kColors) % kColors);
        }
    }
}

}  // namespace hgm::cli
