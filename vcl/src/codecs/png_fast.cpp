#include "codecs/png_fast.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codecs/decoder_support.h"
#include "codecs/png_chunks.h"
#include "codecs/png_inflate.h"
#include "codecs/png_rows.h"
#include "codecs/png_unfilter.h"
#include "vcl/exception.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

constexpr std::uint32_t kIhdr = PngChunkType("IHDR");
constexpr std::uint32_t kPlte = PngChunkType("PLTE");
constexpr std::uint32_t kIdat = PngChunkType("IDAT");
constexpr std::uint32_t kIend = PngChunkType("IEND");
constexpr std::uint32_t kTrns = PngChunkType("tRNS");
constexpr std::uint32_t kIccp = PngChunkType("iCCP");
constexpr std::uint32_t kActl = PngChunkType("acTL");

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Rows are inflated and unfiltered a band at a time: a band of about this many bytes stays in
// the cache between the two steps.
constexpr std::size_t kBandBytes = std::size_t{512} << 10;
constexpr int kMostBandRows = 64;
// Stored rows of more bytes than this go to libpng.
constexpr std::uint64_t kWidestRow = std::uint64_t{1} << 20;

enum ColorTypeCode : int { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int channels = 1;
};

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// The IHDR fields libpng accepts, restricted to the pictures this path decodes.
std::optional<Header> ParseHeader(const std::uint8_t (&data)[13]) {
    Header h;
    h.width = BigEndian32(data);
    h.height = BigEndian32(data + 4);
    h.bitDepth = data[8];
    h.colorType = data[9];
    const int compression = data[10];
    const int filter = data[11];
    const int interlace = data[12];
    if (h.width == 0 || h.height == 0 || h.width > 0x7FFFFFFFu || h.height > 0x7FFFFFFFu ||
        compression != 0 || filter != 0 || interlace != 0) {
        return std::nullopt;
    }
    switch (h.colorType) {
        case kGrey:
            h.channels = 1;
            break;
        case kRgb:
            h.channels = 3;
            break;
        case kGreyAlpha:
            h.channels = 2;
            break;
        case kRgba:
            h.channels = 4;
            break;
        case kPalette:
            h.channels = 1;
            break;
        default:
            return std::nullopt;
    }
    const bool paletteDepth =
        h.bitDepth == 1 || h.bitDepth == 2 || h.bitDepth == 4 || h.bitDepth == 8;
    if (h.colorType == kPalette ? !paletteDepth : h.bitDepth != 8) return std::nullopt;
    return h;
}

PngRowKind RowKind(const Header& h) {
    switch (h.colorType) {
        case kGrey:
            return PngRowKind::Grey8;
        case kRgb:
            return PngRowKind::Rgb8;
        case kGreyAlpha:
            return PngRowKind::GreyAlpha8;
        case kRgba:
            return PngRowKind::Rgba8;
        default:
            return h.bitDepth == 1   ? PngRowKind::Palette1
                   : h.bitDepth == 2 ? PngRowKind::Palette2
                   : h.bitDepth == 4 ? PngRowKind::Palette4
                                     : PngRowKind::Palette8;
    }
}

TPixelFormat TargetFormat(const Header& h) {
    switch (h.colorType) {
        case kPalette:
            return h.bitDepth == 1 ? pf1bit : h.bitDepth == 8 ? pf8bit : pf4bit;
        case kGreyAlpha:
        case kRgba:
            return pf32bit;
        default:
            return pf24bit;
    }
}

TColorType FileColorType(const Header& h) {
    switch (h.colorType) {
        case kGrey:
            return TColorType::Grey;
        case kGreyAlpha:
            return TColorType::GreyAlpha;
        case kRgba:
            return TColorType::RgbAlpha;
        case kPalette:
            return TColorType::Palette;
        default:
            return TColorType::Rgb;
    }
}

// Thrown inside the scan of the chunks before the picture data when the file is libpng's.
struct Decline {};

class FastDecoder {
  public:
    FastDecoder(TStream& stream, TPictureSink& sink, const TImageLimits& limits)
        : stream_(stream), sink_(sink), limits_(limits) {}

    // Reads up to the picture data and calls the sink's Begin; false when the file is libpng's.
    bool Start();
    void DecodeRows();
    void ReadToEnd();

  private:
    void ScanChunksBeforePictureData();
    void ReadPalette(std::uint32_t length);
    void ReadTransparency(std::uint32_t length);
    void ReadAnimationControl(std::uint32_t length);
    void SkipChunk();
    void ReadFromPictureData(std::uint8_t* target, std::size_t count);
    void CheckSizes();
    void BeginPicture();

    void SwitchToExact(int rowsDone);
    void InflateBand(int firstRow, int count);
    void DeliverBand(int firstRow, int count);

    TStream& stream_;
    TPictureSink& sink_;
    const TImageLimits& limits_;
    std::unique_ptr<PngChunkReader> reader_;

    Header header_;
    bool havePalette_ = false;
    std::vector<TPaletteEntry> palette_;
    bool haveTransparency_ = false;
    std::optional<int> transparentIndex_;  // of a palette picture
    std::vector<std::uint8_t> paletteAlpha_;
    int frames_ = 1;  // an animated PNG's, from its acTL chunk
    bool exactFromStart_ = false;
    std::int64_t firstIdatData_ = 0;
    std::uint32_t firstIdatLength_ = 0;

    TPictureLayout layout_;
    std::size_t rowBytes_ = 0;     // one row's bytes in the file, without the filter byte
    std::size_t targetBytes_ = 0;  // one row's bytes in the layout
    int bytesPerPixel_ = 1;
    PngRowKind kind_ = PngRowKind::Rgb8;
    int bandRows_ = 1;
    std::vector<std::uint8_t> raw_;    // a band of rows as inflated, filter bytes first
    std::vector<std::uint8_t> above_;  // the last unfiltered row of the band before
    std::vector<std::uint8_t> out_;    // a band of layout rows when the sink has no memory
    std::vector<std::uint8_t*> targets_;

    std::unique_ptr<FastIdatInflater> fast_;
    std::unique_ptr<ExactIdatInflater> exact_;
    std::vector<std::string> warnings_;
};

bool FastDecoder::Start() {
    try {
        reader_ = std::make_unique<PngChunkReader>(stream_);
        ScanChunksBeforePictureData();
    } catch (const Decline&) {
        return false;
    } catch (const EInvalidGraphic&) {
        return false;  // a file that ends early: libpng says so in its own words
    }
    CheckSizes();
    try {
        std::uint8_t zlib[2];
        ReadFromPictureData(zlib, sizeof zlib);
        const ZlibHeader z = ParseZlibHeader(zlib[0], zlib[1]);
        if (!z.valid) return false;
        // zlib refuses distances beyond a smaller window than 32 KiB, igzip does not look.
        exactFromStart_ = z.windowBits < 15;
    } catch (const Decline&) {
        return false;
    } catch (const EInvalidGraphic&) {
        return false;
    }
    BeginPicture();
    return true;
}

void FastDecoder::ScanChunksBeforePictureData() {
    std::uint8_t signature[8];
    reader_->ReadRaw(signature, sizeof signature);
    if (std::memcmp(signature, kSignature, sizeof signature) != 0) throw Decline{};

    const PngChunkHeader first = reader_->NextChunk();
    if (!first.valid || first.type != kIhdr || first.length != 13) throw Decline{};
    std::uint8_t ihdr[13];
    reader_->Read(ihdr, sizeof ihdr);
    if (!reader_->FinishChunk()) throw Decline{};
    const std::optional<Header> header = ParseHeader(ihdr);
    if (!header) throw Decline{};
    header_ = *header;
    // libpng's path has its own rules for the buffers of very wide rows; such rows are rare.
    const std::uint64_t storedRow =
        (std::uint64_t{header_.width} *
             static_cast<std::uint64_t>(header_.channels * header_.bitDepth) +
         7) /
        8;
    if (storedRow > kWidestRow) throw Decline{};

    for (;;) {
        const PngChunkHeader chunk = reader_->NextChunk();
        if (!chunk.valid) throw Decline{};
        if (chunk.type == kIdat) {
            if (header_.colorType == kPalette && !havePalette_) throw Decline{};
            firstIdatData_ = reader_->Offset();
            firstIdatLength_ = chunk.length;
            return;
        }
        if (chunk.type == kPlte) {
            ReadPalette(chunk.length);
        } else if (chunk.type == kTrns) {
            ReadTransparency(chunk.length);
        } else if (chunk.type == kActl && chunk.length == 8) {
            ReadAnimationControl(chunk.length);
        } else if (chunk.type == kIccp || IsCriticalPngChunk(chunk.type)) {
            // A profile is checked by libpng's own rules; critical chunks here are IHDR or IEND
            // out of place, or unknown ones.
            throw Decline{};
        } else {
            SkipChunk();
        }
    }
}

void FastDecoder::ReadPalette(std::uint32_t length) {
    const bool grey = (header_.colorType & 2) == 0;
    if (havePalette_ || grey || length == 0 || length > 768 || length % 3 != 0) throw Decline{};
    havePalette_ = true;
    std::uint8_t entries[768];
    reader_->Read(entries, length);
    if (!reader_->FinishChunk()) throw Decline{};
    if (header_.colorType != kPalette) return;  // a suggestion for RGB pictures: unused
    const std::size_t count = std::min<std::size_t>(length / 3, std::size_t{1} << header_.bitDepth);
    palette_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        palette_[i] = TPaletteEntry{entries[3 * i], entries[3 * i + 1], entries[3 * i + 2], 0};
    }
}

// A palette's transparency is the facts' (each entry's alpha); a grey or RGB picture's
// transparent colour becomes alpha in libpng's path.
void FastDecoder::ReadTransparency(std::uint32_t length) {
    std::uint32_t expected = 0;
    switch (header_.colorType) {
        case kGrey:
            expected = 2;
            break;
        case kRgb:
            expected = 6;
            break;
        case kPalette:
            if (havePalette_ && length > 0 && length <= palette_.size()) expected = length;
            break;
        default:
            break;  // libpng ignores it beside an alpha channel
    }
    if (haveTransparency_ || expected == 0 || length != expected) throw Decline{};
    if (header_.colorType != kPalette) throw Decline{};
    std::uint8_t alphas[256];
    reader_->Read(alphas, length);
    if (!reader_->FinishChunk()) throw Decline{};
    haveTransparency_ = true;
    transparentIndex_ = PngTransparentIndex({alphas, length});
    paletteAlpha_.assign(alphas, alphas + length);
}

void FastDecoder::ReadAnimationControl(std::uint32_t length) {
    std::uint8_t data[8];
    reader_->Read(data, length);
    if (!reader_->FinishChunk()) throw Decline{};
    frames_ = PngAnimationFrames(data);
}

void FastDecoder::SkipChunk() {
    if (!reader_->FinishChunk()) throw Decline{};  // libpng warns and ignores the chunk
}

// Reads bytes of the zlib stream across IDAT chunks.
void FastDecoder::ReadFromPictureData(std::uint8_t* target, std::size_t count) {
    while (count > 0) {
        while (reader_->Left() == 0) {
            if (!reader_->FinishChunk()) throw Decline{};
            const PngChunkHeader chunk = reader_->NextChunk();
            if (!chunk.valid || chunk.type != kIdat) throw Decline{};
        }
        const std::size_t piece = std::min<std::size_t>(count, reader_->Left());
        reader_->Read(target, piece);
        target += piece;
        count -= piece;
    }
}

void FastDecoder::CheckSizes() {
    const Header& h = header_;
    CheckPictureSize(TPictureFormat::Png, h.width, h.height, BitsPerPixel(TargetFormat(h)),
                     limits_);
    // Deflate packs at most 1032 bytes into one, so the bytes left after the first IDAT chunk's
    // header bound the picture they can hold.
    const std::uint64_t rawBytes =
        std::uint64_t{h.width} * h.height * static_cast<std::uint64_t>(h.channels * h.bitDepth) / 8;
    const std::uint64_t least = rawBytes / 1032;
    reader_->GiveBackReadAhead();
    CheckDataCanHold(TPictureFormat::Png, h.width, h.height, least > 64 ? least - 64 : 0, stream_);
}

void FastDecoder::BeginPicture() {
    const Header& h = header_;
    TPictureFacts facts;
    facts.Format = TPictureFormat::Png;
    facts.Width = static_cast<int>(h.width);
    facts.Height = static_cast<int>(h.height);
    facts.ColorType = FileColorType(h);
    facts.BitsPerSample = h.bitDepth;
    facts.Alpha = h.colorType == kGreyAlpha || h.colorType == kRgba || haveTransparency_;
    facts.Frames = frames_;
    facts.TransparentIndex = transparentIndex_;
    facts.PaletteAlpha = paletteAlpha_;

    layout_.Format = TargetFormat(h);
    layout_.Width = facts.Width;
    layout_.Height = facts.Height;
    layout_.Palette = palette_;
    layout_.ColorsUsed = static_cast<std::uint32_t>(palette_.size());

    rowBytes_ = (std::size_t{h.width} * static_cast<std::size_t>(h.channels * h.bitDepth) + 7) / 8;
    targetBytes_ = layout_.RowBytes();
    bytesPerPixel_ = std::max(1, h.channels * h.bitDepth / 8);
    kind_ = RowKind(h);
    bandRows_ = static_cast<int>(std::clamp<std::size_t>(kBandBytes / (rowBytes_ + 1), 1,
                                                         static_cast<std::size_t>(kMostBandRows)));
    bandRows_ = std::min(bandRows_, facts.Height);
    sink_.Begin(facts, layout_);
}

void FastDecoder::SwitchToExact(int rowsDone) {
    fast_.reset();
    exact_.reset();
    stream_.SetPosition(firstIdatData_);
    reader_ = std::make_unique<PngChunkReader>(stream_);
    reader_->EnterChunk(kIdat, firstIdatLength_);
    exact_ = std::make_unique<ExactIdatInflater>(*reader_);
    for (int y = 0; y < rowsDone; ++y) exact_->ReadRow(raw_.data(), rowBytes_ + 1);
}

void FastDecoder::InflateBand(int firstRow, int count) {
    const std::size_t stride = rowBytes_ + 1;
    if (fast_ && !fast_->Inflate(raw_.data(), stride * static_cast<std::size_t>(count))) {
        SwitchToExact(firstRow);
    }
    if (exact_) {
        for (int i = 0; i < count; ++i) {
            exact_->ReadRow(raw_.data() + stride * static_cast<std::size_t>(i), stride);
        }
    }
}

void FastDecoder::DeliverBand(int firstRow, int count) {
    const std::size_t stride = rowBytes_ + 1;
    // The sink's own rows when it has them for the whole band, else a band of our own.
    bool own = false;
    for (int i = 0; i < count; ++i) {
        targets_[static_cast<std::size_t>(i)] = sink_.RowTarget(firstRow + i);
        if (!targets_[static_cast<std::size_t>(i)]) own = true;
    }
    if (own) {
        if (out_.empty()) out_.resize(targetBytes_ * static_cast<std::size_t>(bandRows_));
        for (int i = 0; i < count; ++i) {
            targets_[static_cast<std::size_t>(i)] =
                out_.data() + targetBytes_ * static_cast<std::size_t>(i);
        }
    }
    for (int i = 0; i < count; ++i) {
        std::uint8_t* row = raw_.data() + stride * static_cast<std::size_t>(i);
        const std::uint8_t* above = i == 0 ? above_.data() : row - stride + 1;
        if (row[0] > static_cast<std::uint8_t>(PngFilter::Paeth)) {
            throw EInvalidGraphic("row " + std::to_string(firstRow + i) +
                                  " of the PNG picture has an unknown filter type " +
                                  std::to_string(row[0]));
        }
        UnfilterPngRow(static_cast<PngFilter>(row[0]), row + 1, above, rowBytes_, bytesPerPixel_);
        PngRowToBitmapRow(kind_, row + 1, layout_.Width, targets_[static_cast<std::size_t>(i)],
                          targetBytes_);
    }
    std::memcpy(above_.data(), raw_.data() + stride * static_cast<std::size_t>(count - 1) + 1,
                rowBytes_);

    const std::ptrdiff_t step = count > 1 ? targets_[1] - targets_[0] : 0;
    bool even = true;
    for (int i = 2; i < count && even; ++i) {
        even = targets_[static_cast<std::size_t>(i)] - targets_[static_cast<std::size_t>(i - 1)] ==
               step;
    }
    if (even) {
        sink_.Rows(firstRow, count, targets_[0], step);
    } else {
        for (int i = 0; i < count; ++i) {
            sink_.Rows(firstRow + i, 1, targets_[static_cast<std::size_t>(i)], 0);
        }
    }
}

void FastDecoder::DecodeRows() {
    const std::size_t stride = rowBytes_ + 1;
    raw_.resize(stride * static_cast<std::size_t>(bandRows_));
    above_.assign(rowBytes_, 0);
    targets_.resize(static_cast<std::size_t>(bandRows_));
    if (exactFromStart_) {
        SwitchToExact(0);
    } else {
        fast_ = std::make_unique<FastIdatInflater>(*reader_);
    }
    for (int y = 0; y < layout_.Height; y += bandRows_) {
        const int count = std::min(bandRows_, layout_.Height - y);
        InflateBand(y, count);
        DeliverBand(y, count);
    }
    if (fast_) {
        const FastIdatInflater::Tail tail = fast_->Finish();
        if (tail.clean) {
            if (tail.extraBytes > 0) {
                warnings_.emplace_back("the PNG picture data holds more than the picture");
            }
            if (tail.extraCompressed) {
                warnings_.emplace_back("the PNG file has data after the end of its picture data");
            }
        } else {
            // Whether libpng forgives the fault depends on how zlib meets it: ask zlib.
            SwitchToExact(layout_.Height);
        }
    }
    if (exact_) exact_->Finish(warnings_);
    fast_.reset();
    exact_.reset();
    raw_ = {};
    out_ = {};
}

// The chunks after the picture data up to IEND, as libpng's path reads them (png_read_end
// without an info struct): a second IHDR is refused, every other chunk only has its CRC
// checked, which a critical chunk must pass.
void FastDecoder::ReadToEnd() {
    for (;;) {
        const PngChunkHeader chunk = reader_->NextChunk();
        if (!chunk.valid) throw EInvalidGraphic("a PNG chunk header is damaged");
        if (chunk.type == kIhdr) throw EInvalidGraphic("the PNG file has a second IHDR chunk");
        if (!reader_->FinishChunk()) {
            if (IsCriticalPngChunk(chunk.type)) {
                throw EInvalidGraphic("CRC error: a PNG chunk's checksum does not match its data");
            }
            warnings_.emplace_back("CRC error in an ancillary PNG chunk, which was ignored");
        }
        if (chunk.type == kIend) break;
    }
    reader_->GiveBackReadAhead();
    for (const std::string& warning : warnings_) sink_.Warning(warning);
    sink_.End();
}

}  // namespace

bool DecodePngFast(TStream& stream, TPictureSink& sink, const TImageLimits& limits) {
    std::int64_t start = 0;
    try {
        start = stream.Position();
    } catch (const Exception&) {
        return false;  // a stream that cannot seek back is libpng's
    }
    FastDecoder decoder(stream, sink, limits);
    if (!decoder.Start()) {
        stream.SetPosition(start);
        return false;
    }
    decoder.DecodeRows();
    decoder.ReadToEnd();
    return true;
}

}  // namespace vcl
