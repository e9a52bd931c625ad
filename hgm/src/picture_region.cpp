/*
 * Selects part of a picture, by rectangle, by mask or by both, and passes just those pixels on.
 * Rectangles are read from text, and masks come from arrays, from picture files or from a
 * picture's own alpha. The region sink stands between decoder and analysis: it checks that the
 * region fits, converts rows to BGR, gathers the selected pixels in a buffer and delivers them as
 * the full rows of a smaller picture. The alpha mask sink runs in a decoding before that one and
 * leaves a mask for it.
 */
#include "hgm/picture_region.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <limits>

#include "region_sink.h"
#include "vcl/bgr_rows.h"
#include "vcl/exception.h"
#include "vcl/picture_file.h"

namespace hgm {
namespace {

// Rows of about this many pixels are passed on at a time.
constexpr std::size_t kPendingPixels = std::size_t{1} << 16;
// The widest row a region's pixels are gathered into.
constexpr std::uint64_t kWidestRow = 4096;

// Reads a number at `at` and moves past it on success; on failure `at` stays put. Numbers too
// large for an int come back as an error, and a minus sign is caught by the test for negative
// values. A leading plus is not accepted.
bool ReadNumber(const std::string& text, std::size_t& at, int& value) {
    const char* const begin = text.data() + at;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop == begin || value < 0) return false;
    at += static_cast<std::size_t>(stop - begin);
    return true;
}

// The widest row of at most kWidestRow pixels into which `pixels` pixels divide exactly.
int RowWidthFor(std::uint64_t pixels) noexcept {
    if (pixels == 0) return 0;
    // The division must be exact because every pixel in a passed row is counted, and padding would
    // be too. 10000 pixels go into rows of 2500, four of them; 10007, a prime, falls through to
    // rows of a single pixel.
    for (std::uint64_t width = std::min(pixels, kWidestRow); width > 1; --width) {
        if (pixels % width == 0) return static_cast<int>(width);
    }
    return 1;
}

}  // namespace

// Accepts "640x480", placed at 0,0, or "640x480+10+20", at x 10 and y 20. One offset alone,
// trailing characters or a side of 0 give no rectangle. Whether it fits a picture is decided
// later, when the size is known.
std::optional<CropRect> ParseCropRect(const std::string& text) {
    CropRect crop;
    std::size_t at = 0;
    if (!ReadNumber(text, at, crop.width) || at >= text.size() || text[at] != 'x') return {};
    ++at;
    if (!ReadNumber(text, at, crop.height)) return {};
    if (at < text.size()) {
        if (text[at] != '+') return {};
        ++at;
        if (!ReadNumber(text, at, crop.x) || at >= text.size() || text[at] != '+') return {};
        ++at;
        if (!ReadNumber(text, at, crop.y) || at != text.size()) return {};
    }
    if (crop.width == 0 || crop.height == 0) return {};
    return crop;
}

// The offsets are always written, even as +0+0, in the form ParseCropRect reads.
std::string CropRectText(const CropRect& crop) {
    return std::to_string(crop.width) + "x" + std::to_string(crop.height) + "+" +
           std::to_string(crop.x) + "+" + std::to_string(crop.y);
}

// One bit a pixel, rounded up to whole 64-bit words and all clear: 10x7 is 70 bits, and (70 + 63)
// / 64 gives 2 words. The sides are widened first so that their product does not overflow an int.
RegionMask::RegionMask(int width, int height)
    : width_(width),
      height_(height),
      bits_((static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) + 63) / 64, 0) {
}

// The rectangle must lie inside the mask, as it is not checked here.
std::uint64_t RegionMask::Count(const CropRect& crop) const noexcept {
    std::uint64_t n = 0;
    for (int y = crop.y; y < crop.y + crop.height; ++y)
        for (int x = crop.x; x < crop.x + crop.width; ++x) n += At(x, y) ? 1U : 0U;
    return n;
}

RegionMask RegionMask::FromValues(const std::uint8_t* selected, int width, int height,
                                  std::ptrdiff_t rowStride, std::ptrdiff_t pixelStride) {
    if (selected == nullptr || width <= 0 || height <= 0) {
        throw std::invalid_argument("a mask needs values and a width and height above 0");
    }
    RegionMask mask(width, height);
    for (int y = 0; y < height; ++y) {
        // Both strides are in bytes, so the values may be one field within larger elements. Any
        // value but 0 selects.
        const std::uint8_t* row = selected + rowStride * y;
        for (int x = 0; x < width; ++x)
            if (row[pixelStride * x] != 0) mask.Set(x, y);
    }
    return mask;
}

// Reads a mask picture row by row into its bits.
class MaskSink final : public vcl::TPictureSink {
  public:
    void Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) override {
        mask_.emplace(RegionMask(layout.Width, layout.Height));
        // With alpha in 32-bit rows, the alpha alone decides and the colours are ignored.
        // Otherwise the colours decide, and the converter is needed to bring them to BGR.
        alpha_ = facts.Alpha && layout.Format == vcl::pf32bit;
        if (!alpha_) {
            convert_ = std::make_unique<vcl::TBgrRows>(layout);
            bgr_.resize(static_cast<std::size_t>(layout.Width) * 3);
        }
    }
    void Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) override {
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* row = first + stride * i;
            const int width = mask_->Width();
            if (alpha_) {
                for (int x = 0; x < width; ++x)
                    if (row[4 * x + 3] != 0) mask_->Set(x, y + i);
                continue;
            }
            convert_->Convert(row, bgr_.data());
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = bgr_.data() + 3 * x;
                // Any colour but pure black selects, however dark: 0,0,1 does.
                if ((p[0] | p[1] | p[2]) != 0) mask_->Set(x, y + i);
            }
        }
    }
    std::optional<RegionMask> Take() { return std::move(mask_); }

  private:
    std::optional<RegionMask> mask_;
    bool alpha_ = false;
    std::unique_ptr<vcl::TBgrRows> convert_;
    std::vector<std::uint8_t> bgr_;
};

RegionMask RegionMask::FromFile(const std::string& path, const vcl::TImageLimits& limits) {
    MaskSink sink;
    try {
        vcl::DecodePictureFile(path, sink, limits);
    } catch (vcl::Exception& e) {
        e.SetFileName(path);
        throw;
    }
    std::optional<RegionMask> mask = sink.Take();
    // The mask is created in Begin, so it is absent if decoding ended without announcing a
    // picture.
    if (!mask) throw vcl::EInvalidGraphic("the mask holds no picture", path);
    mask->name_ = path;
    return std::move(*mask);
}

namespace detail {

RegionSink::RegionSink(const PictureRegion& region, vcl::TPictureSink& next)
    : region_(region), next_(next) {}

void RegionSink::Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) {
    width_ = layout.Width;
    height_ = layout.Height;
    crop_ = region_.crop.value_or(CropRect{0, 0, width_, height_});
    // Written as a subtraction because x + width could overflow. In a picture 100 wide, a crop of
    // 30 may start at 70 at most; one of 130 gives -30, which even x = 0 exceeds.
    if (crop_.x > width_ - crop_.width || crop_.y > height_ - crop_.height) {
        throw vcl::EInvalidGraphic("the region " + CropRectText(crop_) + " lies outside the " +
                                   std::to_string(width_) + "x" + std::to_string(height_) +
                                   " picture");
    }
    if (region_.mask && (region_.mask->Width() != width_ || region_.mask->Height() != height_)) {
        throw vcl::EInvalidGraphic("the mask is " + std::to_string(region_.mask->Width()) + "x" +
                                   std::to_string(region_.mask->Height()) + ", the picture " +
                                   std::to_string(width_) + "x" + std::to_string(height_));
    }
    // Counted in advance because the next sink must be told the size of its picture before any row
    // arrives.
    selected_ = region_.mask ? region_.mask->Count(crop_)
                             : static_cast<std::uint64_t>(crop_.width) *
                                   static_cast<std::uint64_t>(crop_.height);
    convert_ = std::make_unique<vcl::TBgrRows>(layout);
    row_.resize(static_cast<std::size_t>(width_) * 3);
    // A crop alone passes its rows as they are; a mask's pixels are gathered.
    rowWidth_ = region_.mask ? RowWidthFor(selected_) : crop_.width;
    vcl::TPictureLayout passed;
    passed.Format = vcl::pf24bit;
    passed.Width = rowWidth_;
    // Exact in both cases: the crop's height, or the rows that RowWidthFor made come out even. A
    // mask that selects nothing announces a picture of 0x0.
    passed.Height =
        rowWidth_ == 0 ? 0 : static_cast<int>(selected_ / static_cast<std::uint64_t>(rowWidth_));
    pending_.reserve(std::max<std::size_t>(kPendingPixels, static_cast<std::size_t>(rowWidth_)) *
                     3);
    next_.Begin(facts, passed);
}

void RegionSink::Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) {
    for (int i = 0; i < count; ++i) {
        const int row = y + i;
        // Rows outside the crop are dropped before the cost of converting them.
        if (row < crop_.y || row >= crop_.y + crop_.height) continue;
        const std::uint8_t* in = first + stride * i;
        const std::uint8_t* bgr = in;
        // Rows already in BGR are read where they lie; others go through row_, which is
        // overwritten by each.
        if (!convert_->IsBgr()) {
            convert_->Convert(in, row_.data());
            bgr = row_.data();
        }
        const std::uint8_t* p = bgr + 3 * static_cast<std::size_t>(crop_.x);
        if (!region_.mask) {
            pending_.insert(pending_.end(), p, p + 3 * static_cast<std::size_t>(crop_.width));
        } else {
            // Room for the whole crop row, then cut back to the pixels the mask kept.
            const std::size_t used = pending_.size();
            pending_.resize(used + 3 * static_cast<std::size_t>(crop_.width));
            std::uint8_t* out = pending_.data() + used;
            for (int x = crop_.x; x < crop_.x + crop_.width; ++x, p += 3) {
                if (!region_.mask->At(x, row)) continue;
                out[0] = p[0];
                out[1] = p[1];
                out[2] = p[2];
                out += 3;
            }
            pending_.resize(static_cast<std::size_t>(out - pending_.data()));
        }
        // Pixels are held back until about 65536 have gathered, so the next sink gets large
        // batches rather than a call for each row.
        if (pending_.size() >= kPendingPixels * 3) Deliver(false);
    }
}

// Passes on the whole rows gathered and keeps the remainder, since a mask may keep a number of
// pixels that ends in mid-row. With `all` set, no more pixels will come.
void RegionSink::Deliver(bool all) {
    if (rowWidth_ == 0) return;
    const std::size_t rowBytes = static_cast<std::size_t>(rowWidth_) * 3;
    const std::size_t rows = pending_.size() / rowBytes;
    if (rows > 0) {
        next_.Rows(nextRow_, static_cast<int>(rows), pending_.data(),
                   static_cast<std::ptrdiff_t>(rowBytes));
        // Numbers the rows of the passed picture, which differ from the decoder's row numbers.
        nextRow_ += static_cast<int>(rows);
        pending_.erase(pending_.begin(),
                       pending_.begin() + static_cast<std::ptrdiff_t>(rows * rowBytes));
    }
    // The announced total fills its rows exactly, so a remainder at the end cannot come from each
    // row having arrived once.
    if (all && !pending_.empty()) {
        throw vcl::EInvalidGraphic("the decoder delivered a row of the region twice");
    }
}

void RegionSink::End() {
    // What is still gathered must go out before the next sink is told that the picture has ended.
    Deliver(true);
    next_.End();
}

void AlphaMaskSink::Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) {
    tally_.Begin(facts, layout);
    // A mask of the wrong size is not refused here: no new mask is made, and RegionSink::Begin
    // reports the mismatch when the caller's mask reaches it.
    const bool fits = !region_.mask || (region_.mask->Width() == layout.Width &&
                                        region_.mask->Height() == layout.Height);
    if (tally_.Active() && fits && layout.Width > 0 && layout.Height > 0) {
        mask_.emplace(RegionMask(layout.Width, layout.Height));
    }
}

void AlphaMaskSink::Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) {
    if (!mask_) return;
    const RegionMask* const own = region_.mask.get();
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* row = first + stride * i;
        const int at = y + i;
        if (at < 0 || at >= mask_->Height()) continue;
        for (int x = 0; x < mask_->Width(); ++x) {
            // Pixels outside the caller's mask stay unselected and do not count as transparent
            // ones found, so the new mask is the overlap of both.
            if (own != nullptr && !own->At(x, at)) continue;
            // Only alpha 0 is left out; a pixel with alpha 1 is still kept.
            if (tally_.At(row, x) != 0) {
                mask_->Set(x, at);
            } else {
                transparent_ = true;
            }
        }
    }
}

}  // namespace detail
}  // namespace hgm
