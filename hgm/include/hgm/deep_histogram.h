#pragma once
// Deep levels: the counts of the samples a picture stores, for pictures stored with more than 8
// bits a sample, asked for with AnalysisOptions::depth = 16. A 16-bit picture has 65536 levels a
// channel, one of a PNM maxval of 1000 (10 bits) 1024; brightness is (R + G + B) div 3 on the
// stored values, and a grey picture's R, G and B are its grey sample. The distinct colours are
// those of the stored samples (48-bit colours), counted exactly. Alpha, further channels and the
// 8-bit counts, charts and colours stay as they are without it.
//
// The readers that hand over their stored samples: PNG (16-bit grey and colour, with alpha or
// not), TIFF (grey and RGB of 9 to 16 bits, strips, planes or tiles), PNM (grey and RGB of a
// maxval above 255), HEIF/AVIF (10 and 12 bits), JPEG XL (integer samples), JPEG 2000 (grey and
// RGB of one precision) and RAW (LibRaw's 16-bit output). Any other deeper picture (CMYK, YCbCr
// TIFF, sYCC JPEG 2000, floating-point JPEG XL) is counted at its 256 levels, and
// DeepLevels::note says why.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hgm/channel_stats.h"
#include "vcl/picture_sink.h"

namespace hgm {

struct DeepLevels {
    int bits = 8;              // the stored bits a sample the counts are of (9 to 16), or 8
    std::size_t levels = 256;  // 2^bits: the counts a channel
    // Red, green, blue and bright, `levels` counts each; empty when bits is 8 (the picture's
    // 256-level counts are then PictureAnalysis::counts).
    std::array<std::vector<std::uint64_t>, 4> counts;
    std::array<ChannelStats, 4> stats;  // of those counts
    // The distinct colours of the stored samples, when the analysis counts distinct colours and
    // no top colours (those are of the 8-bit colours, and so is their distinct count then).
    std::optional<std::uint64_t> distinct;
    // Set when the picture stores more than 8 bits a sample but its reader gave 8-bit levels.
    std::string note;
};

// The bytes the deep tables of a picture of `layout` take at their peak (the counts and, with
// `distinct`, 20 bytes for each of `pixels` pixels), reserved beside what the decoder holds.
std::uint64_t DeepTableBytes(const vcl::TPictureLayout& layout, std::uint64_t pixels,
                             bool distinct) noexcept;

// Why a picture of these facts is counted at 256 levels under depth 16 when its reader gave no
// deep rows: empty for a picture of 8 bits or fewer.
std::string DeepLevelsNote(const vcl::TPictureFacts& facts);

}  // namespace hgm
