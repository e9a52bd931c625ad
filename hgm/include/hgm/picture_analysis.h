#pragma once
// The plain analysis API for applications that want numbers rather than charts: load a picture
// (a file, bytes in memory, or pixels an application already holds) and get its four level
// counts with their statistics, its number of distinct colours and its most frequent colours.
// The hgm tool and the Python module compute through these same functions, so their numbers and
// the library's cannot differ. The counts are those GetHistoGram makes on the decoded bitmap and
// the distinct count is GetRGBCount's; brightness is (R + G + B) div 3, alpha leaves the counts
// alone unless options.alpha says otherwise, 16-bit samples are rounded to 8 bits (options.depth
// 16 counts the stored samples as well: hgm/deep_histogram.h), and a palette picture is counted
// by its colours.
//
// The picture is never held whole: the decoder's rows are counted in bands on a second thread
// while the decoder produces the next band, so memory is a few bands and the tables.
//
// Failures raise the toolkit's exceptions: vcl::EInvalidGraphic naming the file ("FILE: reason")
// for a picture that cannot be read, vcl::EOutOfMemory when memory runs out, and
// std::invalid_argument for a pixel view that does not describe a picture.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hgm/alpha_share.h"
#include "hgm/channel_stats.h"
#include "hgm/color_channels.h"
#include "hgm/deep_histogram.h"
#include "hgm/dominant_colors.h"
#include "hgm/picture_region.h"
#include "hgm/top_colors.h"
#include "vcl/image_limits.h"
#include "vcl/picture_sink.h"

namespace vcl {
class TStream;
}

namespace hgm {

// 256 counts of one channel, wide enough for any picture the limits allow.
using LevelCounts = std::array<std::uint64_t, 256>;

inline constexpr std::array<const char*, 4> kChannelNames = {"red", "green", "blue", "bright"};

// Rows of a picture as the analysis counts them: BGR888 (blue, green, red; 3 bytes a pixel),
// `width` pixels each, valid only during the call that passes them.
struct BgrBand {
    std::span<const std::uint8_t* const> rows;
    std::span<const int> ys;  // the picture row each of `rows` is, in the order delivered
    int width = 0;
};

struct AnalysisOptions {
    bool counts = true;         // the four level counts and their statistics
    bool distinct = false;      // the number of distinct colours
    std::size_t topColors = 0;  // this many most frequent colours (0: none; implies distinct)
    int dominantColors = 0;     // this many representative colours (0: none; 1 to 256)
    // Only these pixels are counted (a crop, a mask, or both); width and height stay the
    // picture's, and pixels is the number counted.
    PictureRegion region;
    // Channels counted beside the four (luma, hue...; see hgm/color_channels.h), in this order.
    std::vector<ColorChannel> channels;
    // What alpha does to the counts. Skip reads a file twice: once for the pixels to leave out.
    AlphaMode alpha = AlphaMode::Ignore;
    // 8, or 16: the stored samples of a picture of more than 8 bits a sample are counted too
    // (PictureAnalysis::deep), at 2^bits levels, and distinct colours of them when asked.
    int depth = 8;
    // What a file may declare before it is refused, and the frame analysed (limits.Frame, 0 the
    // first: the composed picture a viewer shows).
    vcl::TImageLimits limits{};
    // Count on a second thread while the decoder produces the next band. A program that analyses
    // several pictures at once on threads of its own gains nothing from it and may turn it off.
    // It also lets a large pixel view asked for its counts alone be counted on up to 8 threads,
    // kept from one call to the next.
    // With it, limits.Threads above 2 lets half of those threads count parts of each band too,
    // as the decoder spreads its work over them (see vcl::TImageLimits::Threads).
    bool secondThread = true;
    // Called with every band as it is counted, for an application that reduces the picture in
    // the same pass (a thumbnail, say): each row comes once, the rows of one band in the order
    // delivered, the bands in any order. The calls come one at a time, from the analysing or the
    // second thread; all are made before the analysis returns. What it raises fails the analysis.
    std::function<void(const BgrBand&)> onBand;
};

struct PictureAnalysis {
    vcl::TPictureFacts facts;           // what the file holds (pixel views: their own shape)
    std::vector<std::string> warnings;  // faults the decoder repaired, in the order met
    int width = 0;
    int height = 0;
    std::uint64_t pixels = 0;
    std::array<LevelCounts, 4> counts{};   // red, green, blue, bright (when options.counts)
    std::array<ChannelStats, 4> stats{};   // the same order (when options.counts)
    std::optional<std::int32_t> distinct;  // when options.distinct or options.topColors
    std::vector<ColorCount> top;           // by count descending, ties by colour ascending
    std::vector<DominantColor> dominant;   // when options.dominantColors, by share descending
    // One entry per channel of options.channels: its counts (360 for hue, 256 otherwise) and
    // their statistics (hue's mean is the circular mean; the others' as the four's).
    struct ChannelCounts {
        ColorChannel channel = ColorChannel::Red;
        std::vector<std::uint64_t> counts;
        ChannelStats stats;
    };
    std::vector<ChannelCounts> channels;
    std::uint64_t achromatic = 0;  // pixels without a hue, when hue is among options.channels
    // Of a picture with alpha (see AlphaTally), over the region's pixels, those skipped included.
    std::optional<AlphaShare> alpha;
    // With AlphaMode::Channel: the counts of the alpha values of the pixels counted (an opaque
    // picture's all at 255) and their statistics.
    std::optional<LevelCounts> alphaCounts;
    ChannelStats alphaStats;
    // With AlphaMode::Channel, distinct and top count colours with their alpha: each of top's
    // is 0xRRGGBBAA (an opaque picture's alpha 255), ties by that value ascending.
    bool rgbaColors = false;
    // With options.depth 16: the stored samples' levels (bits 8 and no counts for a picture of 8
    // bits or fewer, or one whose reader gives 8-bit levels; see DeepLevels::note).
    std::optional<DeepLevels> deep;
};

// A picture file by its path; "-" is not standard input here (the tool handles that itself).
PictureAnalysis AnalyzeFile(const std::string& path, const AnalysisOptions& options = {});

// A picture file held in memory; `name` is the file name used in messages.
PictureAnalysis AnalyzeBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                             const AnalysisOptions& options = {});

// A picture read from a stream from its position on; `name` is the file name used in messages.
// `onStart` is called once the header is read and before any pixel is decoded (to wait for
// memory, or to refuse the picture by raising).
PictureAnalysis AnalyzeStream(vcl::TStream& stream, const std::string& name,
                              const AnalysisOptions& options = {},
                              const std::function<void(const vcl::TPictureLayout&)>& onStart = {});

// Every frame of a file (every page, every composed frame of an animation), one analysis each in
// the file's order (facts.Frame 0, 1...; options.limits.Frame is not read). Each frame is
// decoded within options.limits, the composed frames of an animation in one pass over the file
// (each drawn once over the canvas the one before left); a file whose frames would come to more
// than kFramesWorkFactor times limits.MaxPixels in all is refused before its second frame, and so
// is one of a form whose frames after the first cannot be read yet.
inline constexpr std::uint64_t kFramesWorkFactor = 64;
std::vector<PictureAnalysis> AnalyzeFileFrames(const std::string& path,
                                               const AnalysisOptions& options = {});
std::vector<PictureAnalysis> AnalyzeBytesFrames(std::span<const std::uint8_t> bytes,
                                                const std::string& name,
                                                const AnalysisOptions& options = {});
// From the stream's position on, read by nothing else meanwhile; `onStart` is called before
// each frame's pixels.
std::vector<PictureAnalysis> AnalyzeStreamFrames(
    vcl::TStream& stream, const std::string& name, const AnalysisOptions& options = {},
    const std::function<void(const vcl::TPictureLayout&)>& onStart = {});

// Pixels an application holds, read in place: `channels` is 1 (grey), 3 (R, G, B) or 4 (R, G,
// B, A; alpha as options.alpha says), one byte each; rows are `stride` bytes apart (at least width
// * channels; a one-row view's stride is not read). facts.Format is Bmp and facts.FileBytes 0 for
// a view.
struct PixelView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
    int channels = 3;
};
PictureAnalysis AnalyzePixels(const PixelView& view, const AnalysisOptions& options = {});

// Pixels in any strided layout (an array library's view: planes, every other column, flipped or
// broadcast rows), read in place: sample s of pixel x in row y is the byte at
// data + y * rowStride + x * pixelStride + s * sampleStride, each stride any value, 0 and
// negative ones included. `channels` as for PixelView.
struct StridedPixelView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int channels = 3;
    std::ptrdiff_t rowStride = 0;
    std::ptrdiff_t pixelStride = 0;
    std::ptrdiff_t sampleStride = 0;
};
PictureAnalysis AnalyzePixels(const StridedPixelView& view, const AnalysisOptions& options = {});

// Statistics of wide counts (the same definitions as ComputeChannelStats).
ChannelStats ComputeLevelStats(const LevelCounts& counts) noexcept;
// The same over any number of levels (360 for hue, 65536 for 16-bit samples).
ChannelStats ComputeLevelStats(std::span<const std::uint64_t> counts) noexcept;

}  // namespace hgm
