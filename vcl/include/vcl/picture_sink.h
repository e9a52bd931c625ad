#pragma once
// The one interface between a picture decoder and whatever takes its pixels. A decoder tells its
// sink what the file holds and how its rows are laid out (Begin), then hands over the picture in
// rows or bands of rows (Rows), then says the picture is complete (End). Loading a whole TBitmap
// is one such sink; an analysis that never holds the whole picture is another.
//
// Rules every decoder keeps:
// - Begin comes once, before any row, after the header has been checked against the limits and
//   against what the rest of the file can hold; nothing large is allocated before it.
// - Every row of the picture is delivered exactly once, in the layout's pixel format, top row 0.
//   Bands come in the file's order (bottom-up BMP files deliver their last row first).
// - End comes only when every row was delivered; a decoder that fails throws instead, and a
//   sink must then drop what it has (it has seen part of a picture, not a picture).
// - Warning reports a fault the decoder repaired (the picture is still whole); it is called
//   outside any library callback, so a sink may throw from it to refuse the picture.
// - Deep rows are opt-in: only a sink whose WantsDeepRows says so gets them, and only from a
//   decoder of a picture stored with more than 8 bits a sample that can hand them over, which
//   then sets TPictureLayout::DeepBits at Begin. Each row then comes once through DeepRows before
//   Rows delivers the same row; the 8-bit rows are exactly those of a sink that wants none.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vcl/bitmap.h"
#include "vcl/palette.h"
#include "vcl/pixel_format.h"

namespace vcl {

enum class TPictureFormat {
    Bmp,
    Png,
    Jpeg,
    Tiff,
    WebP,
    Gif,
    Pnm,
    Heif,
    Avif,
    JpegXl,
    Jpeg2000,
    Raw
};

// "BMP", "PNG", "JPEG", "TIFF", "WebP", "GIF", "PNM", "HEIF", "AVIF", "JXL", "JPEG2000", "RAW"
// (camera RAW): the name in the form's row of the decoder table (vcl/src/codecs/decoders.h).
const char* PictureFormatName(TPictureFormat format) noexcept;

// How the file stores its colours (not how they are decoded).
enum class TColorType { Palette, Grey, GreyAlpha, Rgb, RgbAlpha, Cmyk };

// "palette", "grey", "grey+alpha", "rgb", "rgb+alpha", "cmyk".
const char* ColorTypeName(TColorType type) noexcept;

// What the file itself holds, as opposed to the decoded bitmap.
struct TPictureFacts {
    TPictureFormat Format = TPictureFormat::Bmp;
    std::uint64_t FileBytes = 0;  // bytes of the file (set by the loader, not the decoder)
    int Width = 0;
    int Height = 0;
    TColorType ColorType = TColorType::Rgb;
    int BitsPerSample = 8;  // as stored: 1, 2, 4, 5 (RGB555), 8, 16...
    bool Alpha = false;
    std::vector<std::uint8_t> IccProfile;  // the embedded profile's bytes, empty when none
    int Frames = 1;                        // pages or frames in the file
    int Frame = 0;                         // the one decoded, 0 the first (set by the loader)
    std::optional<int> TransparentIndex;   // a palette index the file marks transparent
    // The alpha of a palette's first entries (a PNG tRNS chunk; the rest are opaque), empty when
    // the file gives none; TransparentIndex is set beside it when one entry alone is transparent.
    std::vector<std::uint8_t> PaletteAlpha;
};

// How the delivered rows are laid out. Rows are exactly as TBitmap's rows of this format: padded
// to 4 bytes, BGR(X) byte order, palette indices packed with the leftmost pixel in the high bits.
// Decoders deliver pf1bit, pf4bit or pf8bit with a palette; pf24bit; pf32bit (the fourth byte is
// the file's alpha or 0, never analysed); and, from BMP only, pf15bit, pf16bit or pfCustom.
struct TPictureLayout {
    TPixelFormat Format = pf24bit;
    int Width = 0;
    int Height = 0;
    std::vector<TPaletteEntry> Palette;  // palette formats only
    std::uint32_t ColorsUsed = 0;        // the colour-table count the file declares
    int CustomBitCount = 0;              // pfCustom: 16 or 32
    TBitFields Masks;                    // pf16bit, pf15bit, pfCustom
    // What the decoder itself holds at its peak beyond a band of rows, as the header tells it: a
    // whole frame (interlaced PNG), coefficients (a JPEG file of several scans), a library's
    // decoded planes (HEIF), strips of every plane (TIFF). Known at Begin, before it is held, so
    // a sink that budgets memory can reserve it.
    std::uint64_t DecoderBytes = 0;
    // Deep rows (see TPictureSink::DeepRows), set only for a sink that wants them: the stored
    // bits a sample (9 to 16; 0 when none come) and the samples a pixel, 3 (R, G, B) or 4 (R, G,
    // B, A). Grey comes as R = G = B. DecoderBytes includes what the decoder holds for them.
    int DeepBits = 0;
    int DeepChannels = 0;

    int BitCount() const noexcept {
        return Format == pfCustom ? CustomBitCount : BitsPerPixel(Format);
    }
    std::size_t RowBytes() const noexcept { return BytesPerRow(BitCount(), Width).value_or(0); }
};

class TPictureSink {
  public:
    virtual ~TPictureSink() = default;

    virtual void Begin(const TPictureFacts& facts, const TPictureLayout& layout) = 0;

    // Memory of the sink's own where the decoder may write row y (RowBytes bytes) before passing
    // it to Rows, sparing a copy; nullptr when the sink has none (the default), in which case the
    // decoder uses a buffer of its own. The memory stays row y's until Rows delivers that row, so
    // a decoder may hold several rows' memory at once (an interlaced picture fills every row in
    // several passes); its content before the decoder writes it is unspecified.
    virtual std::uint8_t* RowTarget(int y) {
        (void)y;
        return nullptr;
    }

    // Rows [y, y + count): the first at `first`, each next one `stride` bytes further (stride may
    // be negative). The memory is valid during the call only.
    virtual void Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) = 0;

    virtual void End() {}

    // True for a sink that takes the stored samples of a deeper picture beside its 8-bit rows.
    virtual bool WantsDeepRows() const { return false; }

    // Rows [y, y + count) as stored: layout.DeepChannels words a pixel in the machine's order,
    // each below 2^DeepBits (a PNM sample at most its maxval); the first row at `first`, each next
    // `stride` words further. Valid during the call only.
    virtual void DeepRows(int y, int count, const std::uint16_t* first, std::ptrdiff_t stride) {
        (void)y;
        (void)count;
        (void)first;
        (void)stride;
    }

    virtual void Warning(const std::string& reason) { (void)reason; }
};

}  // namespace vcl
