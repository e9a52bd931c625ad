// Reading a BMP file's headers in the order the file holds them: file header, info header, masks,
// colour table, then the pixel data's extent. Each stage checks what it read against the bytes
// the file really has before the next one trusts it.
#include "codecs/bmp_header.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <limits>

#include "codecs/decoder_support.h"
#include "graphics/pixel_convert.h"
#include "vcl/exception.h"
#include "vcl/stream.h"

namespace vcl::bmp {

namespace {

// OS/2 2.x's BITMAPINFOHEADER2: the 40-byte header's fields, then units, rendering and colour
// encoding fields that a picture does not need. Its compressions 3 and 4 are not Windows' bit
// fields and embedded JPEG but Huffman 1D and RLE24.
constexpr std::uint32_t kOs2InfoHeaderSize = 64;
constexpr std::uint32_t kOs2Huffman1D = 3;
constexpr std::uint32_t kOs2Rle24 = 4;

[[noreturn]] void Fail(const std::string& reason, TFailureKind kind = TFailureKind::Damaged) {
    throw EInvalidGraphic(reason, kind);
}

std::string Num(std::uint64_t v) {
    return std::to_string(v);
}

std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

// Stage 1: the file header, up to the info header's size field.
FileHeader ReadFileHeader(TStream& stream, std::uint64_t fileBytes, std::uint32_t& headerSize) {
    std::uint8_t raw[kFileHeaderSize + 4] = {};
    if (ReadUpTo(stream, raw, sizeof raw) < kFileHeaderSize) {
        Fail(
            "file of " + Num(fileBytes) + " bytes is too short for a bitmap file header (14 bytes)",
            TFailureKind::Truncated);
    }
    const FileHeader file = DecodeFileHeader(raw);
    if (file.magic[0] != 'B' || file.magic[1] != 'M') {
        Fail("not a bitmap file: it starts with " + Hex(file.magic[0]) + " " + Hex(file.magic[1]) +
             " instead of \"BM\"");
    }
    if (fileBytes < sizeof raw)
        Fail("file ends before the bitmap info header", TFailureKind::Truncated);
    headerSize = GetU32(raw + kFileHeaderSize);
    return file;
}

// Stage 2: the info header of any kind.
InfoHeader ReadInfoHeader(TStream& stream, std::uint64_t fileBytes, std::uint32_t headerSize) {
    switch (headerSize) {
        case kCoreHeaderSize:
        case kInfoHeaderSize:
        case kInfoRgbMasksHeaderSize:
        case kInfoRgbaMasksHeaderSize:
        case kV4HeaderSize:
        case kV5HeaderSize:
        case kOs2InfoHeaderSize:
            break;
        default:
            Fail("unsupported bitmap info header size " + Num(headerSize) +
                     " (expected 12, 40, 52, 56, 64, 108 or 124)",
                 TFailureKind::Unsupported);
    }
    if (fileBytes < kFileHeaderSize + headerSize) {
        Fail("file ends inside the " + Num(headerSize) + "-byte bitmap info header",
             TFailureKind::Truncated);
    }
    std::uint8_t raw[kV5HeaderSize] = {};
    ReadUpTo(stream, raw + 4, headerSize - 4);
    if (headerSize != kOs2InfoHeaderSize) return DecodeInfoHeader(raw, headerSize);
    InfoHeader info = DecodeInfoHeader(raw, kInfoHeaderSize);
    info.headerSize = kOs2InfoHeaderSize;
    if (info.compression == kOs2Huffman1D || info.compression == kOs2Rle24) {
        Fail(std::string("unsupported OS/2 bitmap compression ") +
             (info.compression == kOs2Huffman1D ? "3 (Huffman 1D)" : "4 (RLE24)"));
    }
    return info;
}

void CheckCompression(std::uint32_t compression, int bitCount, bool core) {
    if (core && compression != kBiRgb) Fail("a core bitmap header cannot declare compression");
    switch (compression) {
        case kBiRgb:
            return;
        case kBiRle8:
        case kBiRle4: {
            const int needed = compression == kBiRle8 ? 8 : 4;
            if (bitCount != needed) {
                Fail(CompressionName(compression) + " compression needs " +
                     Num(static_cast<std::uint64_t>(needed)) + " bits per pixel, not " +
                     Num(static_cast<std::uint64_t>(bitCount)));
            }
            return;
        }
        case kBiBitfields:
            if (bitCount != 16 && bitCount != 32) {
                Fail("bit-field compression needs 16 or 32 bits per pixel, not " +
                     Num(static_cast<std::uint64_t>(bitCount)));
            }
            return;
        default:
            Fail("unsupported bitmap compression " + CompressionName(compression),
                 TFailureKind::Unsupported);
    }
}

// The picture the info header describes: pixel kind, size and row order.
void CheckGeometry(const InfoHeader& info, BmpHeader& h) {
    const bool core = info.headerSize == kCoreHeaderSize;
    if (info.planes != 1) {
        Fail("bitmap header declares " + Num(info.planes) + " colour planes instead of 1");
    }
    const int bits = info.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        Fail("unsupported bit count " + Num(info.bitCount) + " (expected 1, 4, 8, 16, 24 or 32)",
             TFailureKind::Unsupported);
    }
    if (core && bits > 8 && bits != 24) {
        Fail("a core bitmap header cannot hold " + Num(info.bitCount) + "-bit pixels");
    }
    CheckCompression(info.compression, bits, core);
    h.bitCount = bits;
    h.compression = info.compression;
    h.tableEntrySize = core ? 3 : 4;

    const std::int64_t width = info.width;
    std::int64_t height = info.height;
    if (width <= 0) {
        Fail("bitmap header declares width " + std::to_string(width) + ", not a positive one");
    }
    if (height == 0) Fail("bitmap header declares height 0");
    if (height < 0) {
        if (h.Rle()) Fail(CompressionName(h.compression) + " bitmap cannot be stored top-down");
        h.topDown = true;
        height = -height;  // fits: the field is 32-bit and negated in 64 bits
        if (height > std::numeric_limits<int>::max()) {
            Fail("bitmap header declares an impossible height");
        }
    }
    h.width = static_cast<int>(width);
    h.height = static_cast<int>(height);
    const auto row = BytesPerRow(bits, h.width);
    if (!row)
        Fail("bitmap width " + Num(static_cast<std::uint64_t>(h.width)) + " is too large",
             TFailureKind::OverLimit);
    h.rowBytes = *row;
}

// The masks of a bit-field file follow the one rule the bitmap's masks follow.
void CheckFileMasks(const TBitFields& masks, int bitCount) {
    const std::pair<const char*, std::uint32_t> channels[] = {
        {"red", masks.Red}, {"green", masks.Green}, {"blue", masks.Blue}};
    for (const auto& [channel, mask] : channels) {
        const std::string name = std::string(channel) + " bit-field mask " + Hex(mask);
        switch (CheckMask(bitCount, mask)) {
            case MaskFault::OutsidePixel:
                Fail(name + " does not fit in " + Num(static_cast<std::uint64_t>(bitCount)) +
                     "-bit pixels");
            case MaskFault::NotOneRun:
                Fail(name + " is not one run of bits");
            case MaskFault::None:
                break;
        }
    }
    if (MasksOverlap(masks)) {
        Fail("bit-field masks " + Hex(masks.Red) + ", " + Hex(masks.Green) + " and " +
             Hex(masks.Blue) + " overlap");
    }
}

TPixelFormat FormatOf(int bitCount, const TBitFields& masks) {
    switch (bitCount) {
        case 1:
            return pf1bit;
        case 4:
            return pf4bit;
        case 8:
            return pf8bit;
        case 24:
            return pf24bit;
        default:
            for (const TPixelFormat standard : {pf15bit, pf16bit, pf32bit}) {
                if (BitsPerPixel(standard) == bitCount && StandardMasks(standard) == masks) {
                    return standard;
                }
            }
            return pfCustom;
    }
}

// Stage 3: the colour masks, inside the header or just after a 40-byte one. Returns where the
// headers end.
std::uint64_t ReadMasks(TStream& stream, std::uint64_t fileBytes, BmpHeader& h) {
    std::uint64_t headersEnd = kFileHeaderSize + h.info.headerSize;
    if (h.compression == kBiBitfields) {
        h.masks = h.info.masks;
        if (h.info.headerSize == kInfoHeaderSize) {
            if (fileBytes < headersEnd + kMaskBytes)
                Fail("file ends inside the bit-field masks", TFailureKind::Truncated);
            std::uint8_t raw[kMaskBytes] = {};
            ReadUpTo(stream, raw, sizeof raw);
            h.masks = DecodeMasks(raw);
            headersEnd += kMaskBytes;
        }
        CheckFileMasks(h.masks, h.bitCount);
        h.alpha = h.info.alphaMask != 0;
    } else if (h.bitCount == 16) {
        h.masks = StandardMasks(pf15bit);
    } else if (h.bitCount == 32) {
        h.masks = StandardMasks(pf32bit);
    }
    h.format = FormatOf(h.bitCount, h.masks);
    return headersEnd;
}

// Stage 4: the colour table fills the room between the headers and the pixel data. It must hold
// the declared count; a count of 0 means "as many as the bit count allows", and a shorter table
// is taken as it stands. Reads the palette's entries.
void ReadColourTable(TStream& stream, std::uint64_t fileBytes, std::uint64_t headersEnd,
                     const FileHeader& file, BmpHeader& h) {
    h.pixelOffset = file.pixelOffset;
    if (h.pixelOffset < headersEnd) {
        Fail("pixel data offset " + Num(h.pixelOffset) + " lies inside the headers, which end at " +
             Num(headersEnd));
    }
    if (h.pixelOffset > fileBytes) {
        Fail("pixel data offset " + Num(h.pixelOffset) + " lies past the end of the file (" +
                 Num(fileBytes) + " bytes)",
             TFailureKind::Truncated);
    }
    const std::uint64_t tableBytes = h.pixelOffset - headersEnd;
    const std::uint64_t tableRoom = tableBytes / h.tableEntrySize;
    const int bits = h.bitCount;
    if (h.info.colorsUsed > tableRoom) {
        const std::string what = bits <= 8 ? "palette of " : "colour table of ";
        Fail(what + Num(h.info.colorsUsed) + " entries in " + (bits == 8 ? "an " : "a ") +
             Num(static_cast<std::uint64_t>(bits)) + "-bit bitmap but the file holds " +
             Num(tableBytes) + " bytes of colour table");
    }
    if (bits > 8) return;
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(tableRoom, 1u << bits));
    std::vector<std::uint8_t> raw(length * h.tableEntrySize);
    if (ReadUpTo(stream, raw.data(), raw.size()) != raw.size()) {
        Fail("file ends inside the colour table", TFailureKind::Truncated);
    }
    h.palette.resize(length);
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t* e = raw.data() + i * h.tableEntrySize;
        h.palette[i] = TPaletteEntry{e[2], e[1], e[0], 0};
    }
}

// Stage 5: the bytes that belong to the pixel data, which must all be in the file.
void CheckPixelExtent(std::uint64_t fileBytes, BmpHeader& h) {
    const std::uint64_t available = fileBytes - h.pixelOffset;
    if (h.Rle()) {
        const std::uint32_t declared = h.info.sizeImage;
        if (declared > available) {
            Fail(CompressionName(h.compression) + " data of " + Num(declared) +
                     " bytes declared but the file holds " + Num(available) +
                     " bytes of pixel data",
                 TFailureKind::Truncated);
        }
        h.pixelBytes = declared != 0 ? declared : available;
        return;
    }
    const std::uint64_t needed =
        static_cast<std::uint64_t>(h.rowBytes) * static_cast<std::uint64_t>(h.height);
    if (needed > available) {
        Fail("bitmap header declares " + Num(static_cast<std::uint64_t>(h.width)) + "x" +
                 Num(static_cast<std::uint64_t>(h.height)) + " pixels but the file holds " +
                 Num(available) + " bytes of pixel data, not the " + Num(needed) + " its rows need",
             TFailureKind::Truncated);
    }
    h.pixelBytes = needed;
}

// A V5 header may point at a colour profile embedded in the file; one outside the file is
// passed over with a warning, since the picture does not need it.
void FindProfile(std::uint64_t fileBytes, BmpHeader& h) {
    if (h.info.colorSpace != kProfileEmbedded || h.info.profileSize == 0) return;
    const std::uint64_t offset = kFileHeaderSize + std::uint64_t{h.info.profileData};
    if (offset > fileBytes || h.info.profileSize > fileBytes - offset) {
        h.warnings.push_back("the embedded colour profile of " + Num(h.info.profileSize) +
                             " bytes at offset " + Num(offset) +
                             " lies past the end of the file; it is ignored");
        return;
    }
    h.profileOffset = offset;
    h.profileSize = h.info.profileSize;
}

}  // namespace

std::string CompressionName(std::uint32_t compression) {
    switch (compression) {
        case kBiRle8:
            return "RLE8";
        case kBiRle4:
            return "RLE4";
        case 4:
            return "4 (embedded JPEG)";
        case 5:
            return "5 (embedded PNG)";
        default:
            return Num(compression);
    }
}

BmpHeader ReadBmpHeader(TStream& stream, std::uint64_t fileBytes, const TImageLimits& limits) {
    std::uint32_t headerSize = 0;
    const FileHeader file = ReadFileHeader(stream, fileBytes, headerSize);
    BmpHeader h;
    h.info = ReadInfoHeader(stream, fileBytes, headerSize);
    CheckGeometry(h.info, h);
    const std::uint64_t headersEnd = ReadMasks(stream, fileBytes, h);
    ReadColourTable(stream, fileBytes, headersEnd, file, h);
    CheckPixelExtent(fileBytes, h);
    FindProfile(fileBytes, h);
    CheckPictureSize(TPictureFormat::Bmp, static_cast<std::uint64_t>(h.width),
                     static_cast<std::uint64_t>(h.height), h.bitCount, limits);
    return h;
}

}  // namespace vcl::bmp
