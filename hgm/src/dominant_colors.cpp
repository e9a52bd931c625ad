/*
 * Reduces colours tallied into coarse RGB bins to a short list of representative colours, by
 * weighted k-means in CIELAB. Add, AddBgr, AddColor and Merge fill the bins; FindDominantColors
 * then makes one point of each occupied bin, runs Cluster from several seedings and keeps the
 * cheapest run. The centres of that run go back to sRGB with their pixel counts, largest first.
 * Clustering time thus depends on the number of occupied bins, not of pixels. The generator starts
 * from a fixed seed, so repeated calls on equal bins give equal results.
 */
#include "hgm/dominant_colors.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

namespace hgm {
namespace {

constexpr int kMaxColors = 256;
constexpr int kMaxIterations = 60;
// Upper limit on the seedings tried: k = 4 gives 64 / 4 = 16, held to 8; k = 16 gives 4; k = 100
// gives 0, raised to 1.
constexpr int kMostRuns = 8;
constexpr std::uint64_t kSeed = 0x6867'6d64'6f6d'696eULL;

// D65 white of the sRGB standard, in XYZ scaled to Y = 1.
constexpr double kWhiteX = 0.95047;
constexpr double kWhiteY = 1.0;
constexpr double kWhiteZ = 1.08883;

double ToLinear(double v) noexcept {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double FromLinear(double v) noexcept {
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}
// CIELAB's bend between its cube root and its straight part.
constexpr double kDelta = 6.0 / 29.0;

// The two branches meet at t = (6/29)^3, about 0.008856, where both give 6/29; LabFInverse
// therefore switches at kDelta itself.
double LabF(double t) noexcept {
    return t > kDelta * kDelta * kDelta ? std::cbrt(t) : t / (3 * kDelta * kDelta) + 4.0 / 29.0;
}
double LabFInverse(double t) noexcept {
    return t > kDelta ? t * t * t : 3 * kDelta * kDelta * (t - 4.0 / 29.0);
}

// Takes levels as doubles so that the fractional mean of a mixed bin needs no rounding first. Each
// matrix row sums to the matching white coordinate, so 255, 255, 255 gives L near 100 with a and b
// near 0.
std::array<double, 3> RgbToLab(double r, double g, double b) noexcept {
    const double lr = ToLinear(r / 255.0);
    const double lg = ToLinear(g / 255.0);
    const double lb = ToLinear(b / 255.0);
    const double x = 0.4124564 * lr + 0.3575761 * lg + 0.1804375 * lb;
    const double y = 0.2126729 * lr + 0.7151522 * lg + 0.0721750 * lb;
    const double z = 0.0193339 * lr + 0.1191920 * lg + 0.9503041 * lb;
    const double fx = LabF(x / kWhiteX);
    const double fy = LabF(y / kWhiteY);
    const double fz = LabF(z / kWhiteZ);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// Left squared: the nearest centre is the same without the root, and both the seeding chances and
// the k-means cost are defined on squares.
double Distance2(const std::array<double, 3>& a, const std::array<double, 3>& b) noexcept {
    const double dl = a[0] - b[0];
    const double da = a[1] - b[1];
    const double db = a[2] - b[2];
    return dl * dl + da * da + db * db;
}

// A uniform double in [0, 1) from the generator's bits, the same on every standard library.
double Uniform(std::mt19937_64& random) noexcept {
    // The shift keeps the top 53 bits, which a double holds exactly, so the largest result is 1 -
    // 2^-53 and never rounds up to 1.
    return static_cast<double>(random() >> 11) * 0x1.0p-53;
}

// One occupied bin. The count is held twice: as a double for the weighted sums and as an integer
// so that the reported pixel totals stay exact.
struct Point {
    std::array<double, 3> lab;
    double weight;
    std::uint64_t pixels;
};

std::vector<Point> PointsOf(const DominantColorBins& bins) {
    std::vector<Point> points;
    for (std::size_t i = 0; i < DominantColorBins::kBins; ++i) {
        const DominantColorBins::Bin& bin = bins.At(i);
        if (bin.count == 0) continue;
        std::array<double, 3> lab;
        // A bin that saw a single colour gives back exactly that colour; otherwise the mean of its
        // sRGB levels stands for all its pixels.
        if (!bin.mixed) {
            lab = SrgbToLab(bin.first);
        } else {
            const double n = static_cast<double>(bin.count);
            lab = RgbToLab(static_cast<double>(bin.sum[0]) / n, static_cast<double>(bin.sum[1]) / n,
                           static_cast<double>(bin.sum[2]) / n);
        }
        points.push_back({lab, static_cast<double>(bin.count), bin.count});
    }
    return points;
}

// k-means++: the heaviest point first, then each next centre drawn with a chance proportional
// to its weight times its squared distance from the nearest centre so far.
std::vector<std::array<double, 3>> Seed(const std::vector<Point>& points, std::size_t k,
                                        std::mt19937_64& random) {
    std::vector<std::array<double, 3>> centres;
    // Needs at least one point, since the iterator is dereferenced; FindDominantColors returns
    // early when there are none. Among equal weights the first bin wins.
    const auto heaviest =
        std::max_element(points.begin(), points.end(),
                         [](const Point& a, const Point& b) { return a.weight < b.weight; });
    centres.push_back(heaviest->lab);
    std::vector<double> nearest(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        nearest[i] = Distance2(points[i].lab, centres[0]);
    while (centres.size() < k) {
        // For example, weights 10 and 1 at squared distances 1 and 100 give shares of 10 and 100
        // in a total of 110, so the light but distant point is ten times likelier to be drawn.
        double total = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i) total += points[i].weight * nearest[i];
        if (total <= 0.0) break;  // every point sits on a centre
        const double target = Uniform(random) * total;
        double running = 0.0;
        // The last point stands in should rounding keep the running sum from passing the target.
        std::size_t chosen = points.size() - 1;
        for (std::size_t i = 0; i < points.size(); ++i) {
            running += points[i].weight * nearest[i];
            // A point already on a centre adds nothing to the sum and must not be drawn, or two
            // centres would coincide.
            if (running > target && nearest[i] > 0.0) {
                chosen = i;
                break;
            }
        }
        centres.push_back(points[chosen].lab);
        for (std::size_t i = 0; i < points.size(); ++i)
            nearest[i] = std::min(nearest[i], Distance2(points[i].lab, centres.back()));
    }
    return centres;
}

// The strict comparison gives ties to the lower index, so a point between two equally near centres
// does not flip from round to round and keep Cluster from settling.
std::size_t Nearest(const std::array<double, 3>& lab,
                    const std::vector<std::array<double, 3>>& centres) noexcept {
    std::size_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t c = 0; c < centres.size(); ++c) {
        const double d = Distance2(lab, centres[c]);
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

struct Clustering {
    std::vector<std::array<double, 3>> centres;
    std::vector<std::size_t> cluster;  // of each point
    double cost = 0.0;                 // the weighted sum of squared distances
};

// Lloyd's rounds from k-means++ centres, until no point changes cluster.
Clustering Cluster(const std::vector<Point>& points, std::size_t k, std::mt19937_64& random) {
    // Seed may return fewer than k centres when there are fewer distinct points, so everything
    // below is sized by centres.size() and not by k.
    Clustering run;
    run.centres = Seed(points, k, random);
    std::vector<std::array<double, 3>>& centres = run.centres;
    std::vector<std::size_t>& cluster = run.cluster;
    // An index that no centre has, so the first round counts every point as moved and the means
    // are computed at least once.
    cluster.assign(points.size(), centres.size());
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        bool moved = false;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const std::size_t c = Nearest(points[i].lab, centres);
            moved = moved || c != cluster[i];
            cluster[i] = c;
        }
        // With the assignment unchanged, the centres are already the means of their clusters and
        // another round would change nothing.
        if (!moved) break;
        std::vector<std::array<double, 3>> sums(centres.size(), {0.0, 0.0, 0.0});
        std::vector<double> weights(centres.size(), 0.0);
        for (std::size_t i = 0; i < points.size(); ++i) {
            for (std::size_t d = 0; d < 3; ++d)
                sums[cluster[i]][d] += points[i].weight * points[i].lab[d];
            weights[cluster[i]] += points[i].weight;
        }
        // A centre left without points stays where it was, which avoids dividing by zero; a later
        // round may still give it points.
        for (std::size_t c = 0; c < centres.size(); ++c)
            if (weights[c] > 0.0)
                for (std::size_t d = 0; d < 3; ++d) centres[c][d] = sums[c][d] / weights[c];
    }
    for (std::size_t i = 0; i < points.size(); ++i)
        run.cost += points[i].weight * Distance2(points[i].lab, centres[cluster[i]]);
    return run;
}

}  // namespace

DominantColorBins::DominantColorBins() : bins_(std::make_unique<Bin[]>(kBins)) {}

void DominantColorBins::Add(std::uint32_t rgb, std::uint64_t count) noexcept {
    const std::uint32_t r = (rgb >> 16) & 0xFF;
    const std::uint32_t g = (rgb >> 8) & 0xFF;
    const std::uint32_t b = rgb & 0xFF;
    constexpr int kShift = 8 - kBits;
    // The index joins the top kBits bits of each channel, red highest and blue lowest, so colours
    // that differ only in the lower bits share a bin.
    Bin& bin = bins_[((r >> kShift) << (2 * kBits)) | ((g >> kShift) << kBits) | (b >> kShift)];
    // The whole value is compared, so callers must pass rgb with the bits above 24 clear; AddColor
    // masks them off and AddBgr never sets them.
    if (bin.count == 0)
        bin.first = rgb;
    else if (bin.first != rgb)
        bin.mixed = true;
    bin.count += count;
    bin.sum[0] += r * count;
    bin.sum[1] += g * count;
    bin.sum[2] += b * count;
    pixels_ += count;
}

void DominantColorBins::AddBgr(const std::uint8_t* bgr, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i, bgr += 3)
        Add((std::uint32_t{bgr[2]} << 16) | (std::uint32_t{bgr[1]} << 8) | bgr[0], 1);
}

void DominantColorBins::AddColor(std::uint32_t rgb, std::uint64_t count) noexcept {
    // A zero count must not reach Add: it would record a first colour in a bin that still counts
    // as empty.
    if (count > 0) Add(rgb & 0xFFFFFF, count);
}

void DominantColorBins::Merge(const DominantColorBins& other) noexcept {
    for (std::size_t i = 0; i < kBins; ++i) {
        const Bin& from = other.bins_[i];
        if (from.count == 0) continue;
        Bin& to = bins_[i];
        // Copying the whole bin also carries over its first colour and mixed flag, which an empty
        // bin cannot supply.
        if (to.count == 0) {
            to = from;
            continue;
        }
        // Two bins of one colour each become mixed if those colours differ. Since first matters
        // only while a bin is unmixed, the order of merging does not affect the points made from
        // it.
        to.mixed = to.mixed || from.mixed || to.first != from.first;
        to.count += from.count;
        for (std::size_t c = 0; c < 3; ++c) to.sum[c] += from.sum[c];
    }
    pixels_ += other.pixels_;
}

std::array<double, 3> SrgbToLab(std::uint32_t rgb) noexcept {
    return RgbToLab((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

std::uint32_t LabToSrgb(const std::array<double, 3>& lab) noexcept {
    const double fy = (lab[0] + 16.0) / 116.0;
    const double fx = fy + lab[1] / 500.0;
    const double fz = fy - lab[2] / 200.0;
    const double x = kWhiteX * LabFInverse(fx);
    const double y = kWhiteY * LabFInverse(fy);
    const double z = kWhiteZ * LabFInverse(fz);
    const double linear[3] = {3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
                              -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
                              0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
    std::uint32_t rgb = 0;
    for (const double v : linear) {
        // A mean taken in Lab can lie outside the sRGB range, so the linear value is clamped
        // before the curve: 1.2 becomes 1 and then level 255. Red comes first and ends up in the
        // high byte.
        const double level = std::round(FromLinear(std::clamp(v, 0.0, 1.0)) * 255.0);
        rgb = (rgb << 8) | static_cast<std::uint32_t>(std::clamp(level, 0.0, 255.0));
    }
    return rgb;
}

std::vector<DominantColor> FindDominantColors(const DominantColorBins& bins, int k) {
    if (k < 1 || k > kMaxColors)
        throw std::invalid_argument("the number of dominant colours is from 1 to 256");
    const std::vector<Point> points = PointsOf(bins);
    if (points.empty()) return {};
    // k-means finds a local best only: a few seedings, the best kept. Fewer for larger k, whose
    // rounds cost more and whose seedings differ less.
    const int runs = std::clamp(64 / k, 1, kMostRuns);
    // One generator serves all the runs; reseeding it for each would repeat the same draws, as
    // every run starts from the same heaviest point.
    std::mt19937_64 random(kSeed);
    Clustering best;
    for (int run = 0; run < runs; ++run) {
        Clustering next = Cluster(points, static_cast<std::size_t>(k), random);
        // The first run is taken unconditionally, because the default cost of 0 could not be
        // beaten.
        if (run == 0 || next.cost < best.cost) best = std::move(next);
    }
    std::vector<std::uint64_t> pixels(best.centres.size(), 0);
    for (std::size_t i = 0; i < points.size(); ++i) pixels[best.cluster[i]] += points[i].pixels;
    std::vector<DominantColor> colors;
    const double total = static_cast<double>(bins.Pixels());
    for (std::size_t c = 0; c < best.centres.size(); ++c) {
        // A centre that ended without pixels is not reported, so the list can be shorter than k.
        if (pixels[c] == 0) continue;
        colors.push_back(
            {LabToSrgb(best.centres[c]), pixels[c], static_cast<double>(pixels[c]) / total});
    }
    // Equal pixel counts are ordered by colour value, so the order does not hang on the cluster
    // numbering.
    std::sort(colors.begin(), colors.end(), [](const DominantColor& a, const DominantColor& b) {
        return a.pixels != b.pixels ? a.pixels > b.pixels : a.color < b.color;
    });
    return colors;
}

}  // namespace hgm
