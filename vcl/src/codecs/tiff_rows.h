#pragma once
// Rows of TIFF samples, as libtiff decodes them, to a bitmap's rows: palette indices repacked to
// the bitmap's width, grey, RGB and CMYK samples of 1 to 16 bits to BGR or BGRA.
#include <array>
#include <cstdint>
#include <vector>

#include "vcl/palette.h"
#include "vcl/pixel_format.h"

namespace vcl {

enum class TiffSamples {
    Indices,        // palette or bilevel indices into a pf1bit/pf4bit/pf8bit row
    PaletteColour,  // indices of more than 8 bits, looked up into a pf24bit row
    Grey,
    Rgb,
    Cmyk,
};

struct TiffRowFormat {
    TiffSamples samples = TiffSamples::Rgb;
    int bits = 8;                  // of each sample, 1 to 16
    int colourChannels = 3;        // 1, 3 or 4
    int alphaChannel = -1;         // the alpha sample's channel, or -1
    bool associatedAlpha = false;  // colours stored multiplied by their alpha
    bool minIsWhite = false;       // grey: 0 is white
    TPixelFormat output = pf24bit;
};

// Where a row's samples are: channel c of pixel x is sample number (x * stride + c) counted from
// data[c] when the channels are interleaved (data[c] all the same row), and sample number x of
// data[c] (stride 1, first[c] 0) when each channel has a plane of its own.
struct TiffSampleRow {
    static constexpr int kMaxChannels = 5;
    std::array<const std::uint8_t*, kMaxChannels> data{};
    std::array<int, kMaxChannels> first{};
    int stride = 1;
};

class TiffRowConverter {
  public:
    // `palette` holds the colours of PaletteColour indices (2^bits entries).
    explicit TiffRowConverter(const TiffRowFormat& format, std::vector<TPaletteEntry> palette = {});

    // Converts `count` pixels of `in` into `out` (a bitmap row) from pixel `outX` on. Packed
    // index rows get the bits after the last pixel cleared up to the end of its byte.
    void Convert(const TiffSampleRow& in, int count, std::uint8_t* out, int outX) const;

    // Grey and RGB(A) of more than 8 bits have deep rows (TPictureSink::DeepRows).
    bool HasDeepRows() const noexcept;
    // Converts `count` pixels into a deep row from pixel `outX` on: the stored samples (grey as
    // R = G = B, a grey whose 0 is white turned round as on the bitmap's row; colours multiplied
    // by their alpha as stored).
    void ConvertDeep(const TiffSampleRow& in, int count, std::uint16_t* out, int outX) const;

  private:
    bool ConvertDirect(const TiffSampleRow& in, int count, std::uint8_t* out) const;
    template <class Fetch>
    void ConvertColour(const Fetch& fetch, const TiffSampleRow& in, int count,
                       std::uint8_t* out) const;
    template <class Fetch>
    void ConvertIndices(const Fetch& fetch, const TiffSampleRow& in, int count, std::uint8_t* out,
                        int outX) const;

    TiffRowFormat format_;
    std::uint32_t top_;                       // the largest sample value
    std::vector<std::uint8_t> colourLevels_;  // sample value to 8-bit level (inverted if needed)
    std::vector<std::uint8_t> alphaLevels_;
    std::vector<TPaletteEntry> palette_;
};

}  // namespace vcl
