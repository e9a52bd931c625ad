/*
 * Turns one row of decoded TIFF samples into a bitmap row of packed indices or of BGR(A) bytes, or
 * into a 16-bit deep row in RGB(A) order. The sample depth picks a fetcher, and the conversion
 * loops are templates over it, so the same loop serves bytes, words and bit streams. Convert tries
 * the direct byte path for 8-bit colour first and falls back to the general loop when the layout
 * does not fit. The constructor works out the level tables and top value once; the conversions are
 * const and change only the caller's row.
 */
#include "codecs/tiff_rows.h"

#include <algorithm>
#include <cstring>

#include "codecs/cmyk_levels.h"
#include "codecs/row_band.h"
#include "codecs/sample_levels.h"

namespace vcl {
namespace {

// libtiff gives 8-bit samples as bytes, 16-bit ones as native-endian words, and every other
// depth as a bit stream, leftmost sample in the high bits.
struct Fetch8 {
    unsigned operator()(const std::uint8_t* data, std::size_t index) const noexcept {
        return data[index];
    }
};

// The index counts samples, hence the doubled byte offset. The copy through memcpy avoids reading
// a word from an address that may not be aligned.
struct Fetch16 {
    unsigned operator()(const std::uint8_t* data, std::size_t index) const noexcept {
        std::uint16_t v;
        std::memcpy(&v, data + 2 * index, sizeof v);
        return v;
    }
};

// Sample 1 of a 12-bit row starts at bit 12, so p is byte 1, shift is 4 and 2 bytes are needed;
// the word is then moved right by 24 - 4 - 12 = 8 and masked with 0xFFF.
struct FetchBits {
    int bits;
    unsigned operator()(const std::uint8_t* data, std::size_t index) const noexcept {
        const std::size_t bit = index * static_cast<std::size_t>(bits);
        const std::uint8_t* p = data + bit / 8;
        const int shift = static_cast<int>(bit % 8);
        const int bytes = (shift + bits + 7) / 8;  // 1 to 3: never reads past the sample
        std::uint32_t word = 0;
        // Bytes not needed count as zero, so the word is 24 bits wide whatever was read and the
        // shift below holds for each case.
        for (int i = 0; i < 3; ++i) word = (word << 8) | (i < bytes ? p[i] : 0u);
        return (word >> (24 - shift - bits)) & ((1u << bits) - 1u);
    }
};

// Replaces one pixel's bits and keeps its neighbours in the byte. With 4 bits, x = 3 gives bit 12
// and shift 0, the low half of byte 1. Index bits beyond the width are masked off.
void SetIndex(std::uint8_t* row, int x, int bits, unsigned index) {
    if (bits == 8) {
        row[x] = static_cast<std::uint8_t>(index);
        return;
    }
    const int bit = x * bits;
    const int shift = 8 - bits - bit % 8;
    const unsigned mask = ((1u << bits) - 1u) << shift;
    std::uint8_t& byte = row[bit / 8];
    byte = static_cast<std::uint8_t>((byte & ~mask) | ((index << shift) & mask));
}

// Colours stored multiplied by their alpha, back to the colours themselves: c * 255 / a, cut
// down, as Pillow reads such files; a colour of no alpha at all is black.
std::uint8_t Unpremultiply(unsigned level, unsigned alpha) {
    if (alpha == 0) return 0;
    // Level 64 at alpha 128 gives 127. A level above its alpha would pass 255, so it is capped
    // before the narrowing cast.
    return static_cast<std::uint8_t>(std::min(255u, level * 255u / alpha));
}

}  // namespace

TiffRowConverter::TiffRowConverter(const TiffRowFormat& format, std::vector<TPaletteEntry> palette)
    : format_(format),
      top_(static_cast<std::uint32_t>((1u << format.bits) - 1u)),
      palette_(std::move(palette)) {
    // Palette and CMYK formats leave colourLevels_ empty: ConvertColour looks their colours up in
    // the palette or computes them from the ink samples.
    if (format.samples == TiffSamples::Grey || format.samples == TiffSamples::Rgb) {
        colourLevels_ =
            SampleLevels(top_, format.samples == TiffSamples::Grey && format.minIsWhite);
    }
    if (format.alphaChannel >= 0) alphaLevels_ = SampleLevels(top_);
}

void TiffRowConverter::Convert(const TiffSampleRow& in, int count, std::uint8_t* out,
                               int outX) const {
    const bool indices = format_.samples == TiffSamples::Indices;
    // Index pixels can start inside a byte, so they get no byte offset here; ConvertIndices takes
    // the row start and outX instead.
    const int outBytes = indices ? 0 : (format_.output == pf32bit ? 4 : 3);
    std::uint8_t* const at = out + static_cast<std::ptrdiff_t>(outX) * outBytes;
    switch (format_.bits) {
        case 8:
            if (!indices && ConvertDirect(in, count, at)) return;
            return indices ? ConvertIndices(Fetch8{}, in, count, out, outX)
                           : ConvertColour(Fetch8{}, in, count, at);
        case 16:
            return indices ? ConvertIndices(Fetch16{}, in, count, out, outX)
                           : ConvertColour(Fetch16{}, in, count, at);
        default:
            return indices ? ConvertIndices(FetchBits{format_.bits}, in, count, out, outX)
                           : ConvertColour(FetchBits{format_.bits}, in, count, at);
    }
}

bool TiffRowConverter::HasDeepRows() const noexcept {
    return format_.bits > 8 &&
           (format_.samples == TiffSamples::Grey || format_.samples == TiffSamples::Rgb);
}

// Samples keep their own range: a 12-bit value stays within 0 to 4095 and is not scaled to 16
// bits. Any format that is not grey is read as RGB, so call this only where HasDeepRows is true.
void TiffRowConverter::ConvertDeep(const TiffSampleRow& in, int count, std::uint16_t* out,
                                   int outX) const {
    const auto deep = [&](const auto& fetch) {
        const auto stride = static_cast<std::size_t>(in.stride);
        const bool grey = format_.samples == TiffSamples::Grey;
        const int alpha = format_.alphaChannel;
        const int channels = alpha >= 0 ? 4 : 3;
        std::uint16_t* at = out + static_cast<std::ptrdiff_t>(outX) * channels;
        const auto sample = [&](int channel, int x) {
            const auto c = static_cast<std::size_t>(channel);
            return static_cast<std::uint16_t>(fetch(
                in.data[c],
                static_cast<std::size_t>(x) * stride + static_cast<std::size_t>(in.first[c])));
        };
        for (int x = 0; x < count; ++x, at += channels) {
            if (grey) {
                const std::uint16_t v = sample(0, x);
                // With 12 bits, a stored 100 becomes 4095 - 100 = 3995.
                at[0] = at[1] = at[2] =
                    format_.minIsWhite ? static_cast<std::uint16_t>(top_ - v) : v;
            } else {
                at[0] = sample(0, x);
                at[1] = sample(1, x);
                at[2] = sample(2, x);
            }
            if (alpha >= 0) at[3] = sample(alpha, x);
        }
    };
    if (format_.bits == 16) {
        deep(Fetch16{});
    } else {
        deep(FetchBits{format_.bits});
    }
}

// 8-bit grey and RGB(A) samples interleaved in pixel order, as most files hold them: their levels
// are the samples themselves, so they are moved rather than fetched and looked up one by one,
// which took twice as long as reading the file. False for every other layout.
bool TiffRowConverter::ConvertDirect(const TiffSampleRow& in, int count, std::uint8_t* out) const {
    const bool grey = format_.samples == TiffSamples::Grey && !format_.minIsWhite;
    if (!grey && format_.samples != TiffSamples::Rgb) return false;
    const int channels = grey ? 1 : 3;
    const bool alpha = format_.alphaChannel >= 0;
    // Associated alpha needs a division per colour, and an alpha that does not directly follow the
    // colours breaks the fixed offsets used below; both go to ConvertColour.
    if (alpha && (format_.associatedAlpha || format_.alphaChannel != channels)) return false;
    const int used = channels + (alpha ? 1 : 0);
    // The stride may be larger than the channels used, and the extra samples are stepped over.
    // Separate RGB planes, with stride 1, are turned away here.
    if (in.stride < used) return false;
    for (int c = 0; c < used; ++c) {
        const auto at = static_cast<std::size_t>(c);
        if (in.data[at] != in.data[0] || in.first[at] != c) return false;
    }
    const auto stride = static_cast<std::size_t>(in.stride);
    const std::uint8_t* s = in.data[0];
    if (grey && !alpha) {
        for (int x = 0; x < count; ++x, s += stride, out += 3) out[0] = out[1] = out[2] = s[0];
    } else if (grey) {
        for (int x = 0; x < count; ++x, s += stride, out += 4) {
            out[0] = out[1] = out[2] = s[0];
            out[3] = s[1];
        }
    } else if (!alpha && stride == 3) {
        // A negative count would become a huge size_t, so it is raised to zero; the other loops
        // simply do not run for one.
        RgbToBgr(s, static_cast<std::size_t>(std::max(count, 0)), out);
    } else if (!alpha) {
        for (int x = 0; x < count; ++x, s += stride, out += 3) {
            out[0] = s[2];
            out[1] = s[1];
            out[2] = s[0];
        }
    } else {
        for (int x = 0; x < count; ++x, s += stride, out += 4) {
            out[0] = s[2];
            out[1] = s[1];
            out[2] = s[0];
            out[3] = s[3];
        }
    }
    return true;
}

// Copies whole bytes when source and target packing line up, otherwise places the indices one by
// one. Both ways clear the rest of the last byte, so spans that share a byte must be written left
// to right.
template <class Fetch>
void TiffRowConverter::ConvertIndices(const Fetch& fetch, const TiffSampleRow& in, int count,
                                      std::uint8_t* out, int outX) const {
    const int outBits = BitsPerPixel(format_.output);
    const int bits = format_.bits;
    if (bits == outBits && in.stride == 1 && in.first[0] == 0 && outX * bits % 8 == 0) {
        // The file's packing is the bitmap's: copy, clearing what follows the last pixel.
        const auto whole = static_cast<std::size_t>(count * bits / 8);
        const int rest = count * bits % 8;
        std::uint8_t* const to = out + outX * bits / 8;
        std::memcpy(to, in.data[0], whole);
        // For 13 one-bit pixels, whole is 1 and rest is 5; 0xFF00 >> 5 leaves 0xF8 in the low
        // byte, which keeps the top five bits.
        if (rest != 0) to[whole] = static_cast<std::uint8_t>(in.data[0][whole] & (0xFF00u >> rest));
        return;
    }
    const std::size_t stride = static_cast<std::size_t>(in.stride);
    const auto first = static_cast<std::size_t>(in.first[0]);
    for (int x = 0; x < count; ++x) {
        SetIndex(out, outX + x, outBits,
                 fetch(in.data[0], static_cast<std::size_t>(x) * stride + first));
    }
    const int end = (outX + count) * outBits;
    // When the last pixel ends on a byte boundary there is nothing to clear, and out[end / 8]
    // would already lie beyond the span.
    if (end % 8 != 0) {
        out[end / 8] = static_cast<std::uint8_t>(out[end / 8] & (0xFF00u >> (end % 8)));
    }
}

// General path for any depth, channel order or plane layout. The output must be pf32bit when there
// is an alpha channel, since out[3] is written for it.
template <class Fetch>
void TiffRowConverter::ConvertColour(const Fetch& fetch, const TiffSampleRow& in, int count,
                                     std::uint8_t* out) const {
    const std::size_t stride = static_cast<std::size_t>(in.stride);
    const int alphaChannel = format_.alphaChannel;
    const int outBytes = format_.output == pf32bit ? 4 : 3;
    const std::uint8_t* const levels = colourLevels_.data();
    auto sample = [&](int channel, int x) {
        return fetch(in.data[static_cast<std::size_t>(channel)],
                     static_cast<std::size_t>(x) * stride +
                         static_cast<std::size_t>(in.first[static_cast<std::size_t>(channel)]));
    };
    for (int x = 0; x < count; ++x, out += outBytes) {
        unsigned r = 0;
        unsigned g = 0;
        unsigned b = 0;
        switch (format_.samples) {
            case TiffSamples::PaletteColour: {
                // The sample is used unchecked as an index, which is why the palette must hold
                // 2^bits entries.
                const TPaletteEntry& e = palette_[sample(0, x)];
                r = e.peRed;
                g = e.peGreen;
                b = e.peBlue;
                break;
            }
            case TiffSamples::Grey:
                r = g = b = levels[sample(0, x)];
                break;
            case TiffSamples::Rgb:
                r = levels[sample(0, x)];
                g = levels[sample(1, x)];
                b = levels[sample(2, x)];
                break;
            case TiffSamples::Cmyk: {
                // Ink samples go in at their stored depth, with top_ giving their full scale.
                const unsigned k = sample(3, x);
                r = InkToLevel(sample(0, x), k, top_);
                g = InkToLevel(sample(1, x), k, top_);
                b = InkToLevel(sample(2, x), k, top_);
                break;
            }
            case TiffSamples::Indices:
                break;
        }
        if (alphaChannel >= 0) {
            // Alpha is brought to 8 bits before the division, so that it is on the same 0 to 255
            // scale as the colour levels.
            const unsigned a = alphaLevels_[sample(alphaChannel, x)];
            if (format_.associatedAlpha) {
                r = Unpremultiply(r, a);
                g = Unpremultiply(g, a);
                b = Unpremultiply(b, a);
            }
            out[3] = static_cast<std::uint8_t>(a);
        }
        out[0] = static_cast<std::uint8_t>(b);
        out[1] = static_cast<std::uint8_t>(g);
        out[2] = static_cast<std::uint8_t>(r);
    }
}

}  // namespace vcl
