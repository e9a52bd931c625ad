// Reading the BMP file form. Everything the headers claim is checked against the bytes really
// present before the pixels are allocated; the target bitmap changes only when the whole file
// has been read.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/bitmap_sink.h"
#include "codecs/bmp_format.h"
#include "codecs/bmp_header.h"
#include "codecs/bmp_rle.h"
#include "codecs/decoders.h"
#include "vcl/bitmap.h"
#include "vcl/bmp.h"
#include "vcl/exception.h"
#include "vcl/stream.h"

namespace vcl {

namespace {

std::vector<TPaletteEntry> ReadPalette(TStream& stream, std::int64_t start,
                                       const bmp::BmpHeader& h) {
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(h.paletteLength) * h.tableEntrySize);
    stream.SetPosition(start + static_cast<std::int64_t>(h.tableOffset));
    stream.ReadBuffer(raw.data(), raw.size());
    std::vector<TPaletteEntry> entries(h.paletteLength);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint8_t* e = raw.data() + i * h.tableEntrySize;
        entries[i] = TPaletteEntry{e[2], e[1], e[0], 0};
    }
    return entries;
}

void ReadRows(TStream& stream, const bmp::BmpHeader& h, TBitmap& bitmap) {
    const std::size_t used =
        (static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.bitCount) + 7) / 8;
    const bool direct = bitmap.RowBytes() == h.rowBytes;
    std::vector<std::uint8_t> scratch(direct ? 0 : h.rowBytes);
    for (int i = 0; i < h.height; ++i) {
        const int y = h.topDown ? i : h.height - 1 - i;
        std::uint8_t* row = bitmap.ScanLine(y);
        if (direct) {
            stream.ReadBuffer(row, h.rowBytes);
        } else {
            stream.ReadBuffer(scratch.data(), scratch.size());
            std::memcpy(row, scratch.data(), std::min(scratch.size(), bitmap.RowBytes()));
        }
        // Row padding carries nothing; keep it zero so that equal pictures have equal rows.
        if (bitmap.RowBytes() > used) std::memset(row + used, 0, bitmap.RowBytes() - used);
    }
}

// Valid run-length data never needs more than two bytes per pixel plus the codes that end each
// row and the picture; bytes beyond that are not read, however large the file claims its data is.
std::size_t RleReadLimit(const bmp::BmpHeader& h) {
    const std::uint64_t most =
        2 * static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(h.height) +
        4 * static_cast<std::uint64_t>(h.height) + 64;
    return static_cast<std::size_t>(std::min(h.pixelBytes, most));
}

}  // namespace

void ReadBmp(TStream& stream, TBitmap& bitmap, const TImageLimits& limits) {
    const std::int64_t start = stream.Position();
    const std::int64_t size = stream.Size();
    const std::uint64_t fileBytes = size > start ? static_cast<std::uint64_t>(size - start) : 0;
    const bmp::BmpHeader h = bmp::ReadBmpHeader(stream, fileBytes, limits);
    const bool rle = h.compression == bmp::kBiRle8 || h.compression == bmp::kBiRle4;
    const bool rle4 = h.compression == bmp::kBiRle4;
    const std::vector<TPaletteEntry> palette = ReadPalette(stream, start, h);
    const std::int64_t pixelStart = start + static_cast<std::int64_t>(h.pixelOffset);

    // Run-length data is checked in full before the picture it describes is allocated.
    std::vector<std::uint8_t> packed;
    if (rle) {
        packed.resize(RleReadLimit(h));
        stream.SetPosition(pixelStart);
        stream.ReadBuffer(packed.data(), packed.size());
        bmp::DecodeRle(packed, h.width, h.height, rle4, nullptr);
    }

    TBitmap result;
    if (h.format == pfCustom) {
        result.SetCustomFormat(h.bitCount, h.masks);
    } else {
        result.SetPixelFormat(h.format);
    }
    result.SetSize(h.width, h.height);
    if (h.bitCount <= 8) result.SetPaletteEntries(palette);
    result.SetColorsUsed(h.colorsUsed);

    if (rle) {
        bmp::DecodeRle(packed, h.width, h.height, rle4, &result);
        stream.SetPosition(pixelStart + static_cast<std::int64_t>(h.pixelBytes));
    } else {
        stream.SetPosition(pixelStart);
        ReadRows(stream, h, result);
    }
    bitmap.Assign(result);
}

}  // namespace vcl

namespace vcl {

void DecodeBmp(TStream& stream, TPictureSink& sink, const TImageLimits& limits) {
    TBitmap decoded;
    ReadBmp(stream, decoded, limits);
    DeliverBitmap(decoded, FactsOfBitmap(TPictureFormat::Bmp, decoded), sink);
}

}  // namespace vcl
