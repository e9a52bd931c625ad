// Reading the BMP file form into a sink. Everything the headers claim is checked against the
// bytes really present before the sink hears of the picture, run-length data included: it is
// read twice, once to check it and once to deliver its rows, so that a broken file is refused
// before any picture is allocated and a good one never needs more than a row of scratch.
#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "codecs/bitmap_sink.h"
#include "codecs/bmp_format.h"
#include "codecs/bmp_header.h"
#include "codecs/bmp_rle.h"
#include "codecs/decoder_support.h"
#include "codecs/decoders.h"
#include "vcl/bitmap.h"
#include "vcl/bmp.h"
#include "vcl/exception.h"
#include "vcl/stream.h"

namespace vcl {

namespace {

// The fewest bits any colour channel of a 16- or 32-bit pixel has.
int NarrowestChannel(const TBitFields& masks) {
    int narrowest = 0;
    for (const std::uint32_t mask : {masks.Red, masks.Green, masks.Blue}) {
        const int bits = std::popcount(mask);
        if (bits > 0 && (narrowest == 0 || bits < narrowest)) narrowest = bits;
    }
    return narrowest;
}

TPictureFacts FactsOf(const bmp::BmpHeader& h) {
    TPictureFacts facts;
    facts.Format = TPictureFormat::Bmp;
    facts.Width = h.width;
    facts.Height = h.height;
    facts.Alpha = h.alpha;
    if (h.bitCount <= 8) {
        facts.ColorType = TColorType::Palette;
        facts.BitsPerSample = h.bitCount;
    } else {
        facts.ColorType = h.alpha ? TColorType::RgbAlpha : TColorType::Rgb;
        facts.BitsPerSample = h.bitCount == 24 ? 8 : NarrowestChannel(h.masks);
    }
    return facts;
}

TPictureLayout LayoutOf(const bmp::BmpHeader& h) {
    TPictureLayout layout;
    layout.Format = h.format;
    layout.Width = h.width;
    layout.Height = h.height;
    layout.Palette = h.palette;
    layout.ColorsUsed = h.info.colorsUsed;
    if (h.format == pfCustom) {
        layout.CustomBitCount = h.bitCount;
        layout.Masks = h.masks;
    } else if (h.bitCount == 16 || h.bitCount == 32) {
        layout.Masks = h.masks;
    }
    return layout;
}

std::vector<std::uint8_t> ReadProfile(TStream& stream, std::int64_t start,
                                      const bmp::BmpHeader& h) {
    std::vector<std::uint8_t> profile(static_cast<std::size_t>(h.profileSize));
    stream.SetPosition(start + static_cast<std::int64_t>(h.profileOffset));
    if (ReadUpTo(stream, profile.data(), profile.size()) != profile.size()) {
        throw EInvalidGraphic("the file ends inside its embedded colour profile",
                              TFailureKind::Truncated);
    }
    return profile;
}

void DeliverRows(TStream& stream, const bmp::BmpHeader& h, TPictureSink& sink) {
    const std::size_t used =
        (static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.bitCount) + 7) / 8;
    BufferedReader data(stream, h.pixelBytes);
    RowSlots rows(sink, h.rowBytes);
    for (int i = 0; i < h.height; ++i) {
        const int y = h.topDown ? i : h.height - 1 - i;
        std::uint8_t* row = rows.Row(y);
        if (data.Read(row, h.rowBytes) != h.rowBytes) {
            throw EInvalidGraphic("the file ends before the picture is complete",
                                  TFailureKind::Truncated);
        }
        // Row padding carries nothing; keep it zero so that equal pictures have equal rows.
        std::memset(row + used, 0, h.rowBytes - used);
        rows.Deliver(y);
    }
}

// Rows of a stream whose bytes lie in memory (a mapped file) are handed over where they lie, in
// bands, and given back to the system once delivered: no copy and no read of the pixels. A band
// whose row padding is not zero is copied instead, with the padding cleared as above.
bool DeliverInPlace(TStream& stream, std::int64_t pixelStart, const bmp::BmpHeader& h,
                    TPictureSink& sink) {
    const std::span<const std::uint8_t> all = stream.Contents();
    const auto start = static_cast<std::uint64_t>(pixelStart);
    if (all.empty() || pixelStart < 0 || start > all.size() || all.size() - start < h.pixelBytes) {
        return false;
    }
    constexpr std::size_t kBandBytes = std::size_t{1} << 20;
    const std::size_t used =
        (static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.bitCount) + 7) / 8;
    const int bandRows = static_cast<int>(
        std::clamp<std::size_t>(kBandBytes / h.rowBytes, 1, static_cast<std::size_t>(h.height)));
    const std::uint8_t* const pixels = all.data() + start;
    const auto stride = static_cast<std::ptrdiff_t>(h.rowBytes);
    RowSlots copies(sink, h.rowBytes);
    for (int i = 0; i < h.height; i += bandRows) {
        const int count = std::min(bandRows, h.height - i);
        const std::uint8_t* const band = pixels + stride * i;  // file rows i .. i + count - 1
        bool clean = true;
        for (int r = 0; r < count && clean && used < h.rowBytes; ++r) {
            const std::uint8_t* pad = band + stride * r + used;
            clean =
                std::all_of(pad, pad + (h.rowBytes - used), [](std::uint8_t b) { return b == 0; });
        }
        if (clean && h.topDown) {
            sink.Rows(i, count, band, stride);
        } else if (clean) {
            sink.Rows(h.height - i - count, count, band + stride * (count - 1), -stride);
        } else {
            for (int r = 0; r < count; ++r) {
                const int y = h.topDown ? i + r : h.height - 1 - (i + r);
                std::uint8_t* row = copies.Row(y);
                std::memcpy(row, band + stride * r, used);
                std::memset(row + used, 0, h.rowBytes - used);
                copies.Deliver(y);
            }
        }
        stream.Release(start + h.rowBytes * static_cast<std::uint64_t>(i),
                       start + h.rowBytes * static_cast<std::uint64_t>(i + count));
    }
    return true;
}

void DeliverRle(TStream& stream, std::int64_t pixelStart, const bmp::BmpHeader& h,
                TPictureSink& sink) {
    const bool rle4 = h.compression == bmp::kBiRle4;
    RowSlots rows(sink, h.rowBytes);
    stream.SetPosition(pixelStart);
    BufferedReader data(stream, h.pixelBytes);
    bmp::DecodeRle(data, h.width, h.height, rle4, &rows);
}

}  // namespace

void DecodeBmp(TStream& stream, TPictureSink& sink, const TImageLimits& limits) {
    const std::int64_t start = stream.Position();
    const auto left = BytesLeft(stream);
    if (!left) (void)stream.Size();  // raises the stream's own reason
    const bmp::BmpHeader h = bmp::ReadBmpHeader(stream, left.value_or(0), limits);
    const std::int64_t pixelStart = start + static_cast<std::int64_t>(h.pixelOffset);

    if (h.Rle()) {
        stream.SetPosition(pixelStart);
        BufferedReader data(stream, h.pixelBytes);
        bmp::DecodeRle(data, h.width, h.height, h.compression == bmp::kBiRle4, nullptr);
    }
    TPictureFacts facts = FactsOf(h);
    if (h.profileSize > 0) facts.IccProfile = ReadProfile(stream, start, h);

    sink.Begin(facts, LayoutOf(h));
    for (const std::string& warning : h.warnings) sink.Warning(warning);
    if (h.Rle()) {
        DeliverRle(stream, pixelStart, h, sink);
    } else if (!DeliverInPlace(stream, pixelStart, h, sink)) {
        stream.SetPosition(pixelStart);
        DeliverRows(stream, h, sink);
    }
    stream.SetPosition(pixelStart + static_cast<std::int64_t>(h.pixelBytes));
    sink.End();
}

void ReadBmp(TStream& stream, TBitmap& bitmap, const TImageLimits& limits) {
    TBitmapSink sink;
    DecodeBmp(stream, sink, limits);
    bitmap.Assign(sink.Bitmap());
}

}  // namespace vcl
