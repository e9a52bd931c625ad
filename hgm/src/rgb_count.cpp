#include "hgm/rgb_count.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "color_set.h"
#include "pixel_keys.h"
#include "vcl/pixel_format.h"

namespace hgm {

namespace {

using detail::WalkKeys;

// Up to this many pixels sorting the keys is cheaper than clearing and counting the full set.
// Above it the full 2 MiB set wins: passes over a smaller set were slower already at 640x480.
constexpr std::uint64_t kSortPixels = 16384;

std::int32_t CountBySorting(const vcl::TBitmap& copy, int width, int height, std::size_t pixels) {
    std::vector<std::uint32_t> keys(pixels);
    std::uint32_t* out = keys.data();
    WalkKeys(copy, width, height, [&out](std::uint32_t k) { *out++ = k; });
    std::sort(keys.begin(), keys.end());
    return static_cast<std::int32_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
}

}  // namespace

std::int32_t GetRGBCount(const vcl::TBitmap& Bmp) {
    vcl::TBitmap copy;
    copy.Assign(Bmp);
    copy.SetPixelFormat(vcl::pf24bit);
    const int width = copy.Width();
    const int height = copy.Height();
    if (width <= 0 || height <= 0) return 0;

    // In 64 bits the product of two ints cannot wrap.
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    const vcl::TBitmap& rows = std::as_const(copy);  // reading must not unshare the pixels
    if (pixels <= kSortPixels) {
        return CountBySorting(rows, width, height, static_cast<std::size_t>(pixels));
    }
    detail::ColorSet set;
    set.AddRows([&rows](int y) { return rows.ScanLine(y); }, width, height);
    return set.Count();
}

}  // namespace hgm
