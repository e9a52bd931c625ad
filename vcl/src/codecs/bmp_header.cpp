#include "codecs/bmp_header.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <limits>

#include "codecs/bmp_format.h"
#include "vcl/exception.h"
#include "vcl/stream.h"

namespace vcl::bmp {

namespace {

[[noreturn]] void Fail(const std::string& reason) {
    throw EInvalidGraphic(reason);
}

template <class Integer>
std::string Num(Integer v) {
    return std::to_string(v);
}

std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

// Reads up to `count` bytes; fewer only at the end of the stream.
std::size_t ReadSome(TStream& stream, std::uint8_t* out, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const std::size_t got = stream.Read(out + done, count - done);
        if (got == 0) break;
        done += got;
    }
    return done;
}

void CheckMask(std::uint32_t mask, const char* channel, int bitCount) {
    const std::string name = std::string(channel) + " bit-field mask " + Hex(mask);
    if (mask == 0) Fail(name + " is empty");
    if (bitCount == 16 && mask > 0xFFFF) Fail(name + " does not fit in 16-bit pixels");
    const std::uint32_t shifted = mask >> std::countr_zero(mask);
    if ((shifted & (shifted + 1)) != 0) Fail(name + " is not one run of bits");
}

TPixelFormat FormatOf(int bitCount, std::uint32_t compression, const TBitFields& m) {
    const auto is = [&](const std::uint32_t(&std)[3]) {
        return m.Red == std[0] && m.Green == std[1] && m.Blue == std[2];
    };
    switch (bitCount) {
        case 1:
            return pf1bit;
        case 4:
            return pf4bit;
        case 8:
            return pf8bit;
        case 24:
            return pf24bit;
        case 16:
            if (compression != kBiBitfields || is(kRgb555)) return pf15bit;
            return is(kRgb565) ? pf16bit : pfCustom;
        default:
            if (compression != kBiBitfields || is(kRgb888)) return pf32bit;
            return pfCustom;
    }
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
                Fail(CompressionName(compression) + " compression needs " + Num(needed) +
                     " bits per pixel, not " + Num(bitCount));
            }
            return;
        }
        case kBiBitfields:
            if (bitCount != 16 && bitCount != 32) {
                Fail("bit-field compression needs 16 or 32 bits per pixel, not " + Num(bitCount));
            }
            return;
        default:
            Fail("unsupported bitmap compression " + CompressionName(compression));
    }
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
    std::uint8_t raw[kFileHeaderSize + kV5HeaderSize + kMaskBytes] = {};
    if (ReadSome(stream, raw, kFileHeaderSize + 4) < kFileHeaderSize) {
        Fail("file of " + Num(fileBytes) +
             " bytes is too short for a bitmap file header (14 bytes)");
    }
    if (raw[0] != 'B' || raw[1] != 'M') {
        Fail("not a bitmap file: it starts with " + Hex(raw[0]) + " " + Hex(raw[1]) +
             " instead of \"BM\"");
    }
    if (fileBytes < kFileHeaderSize + 4) Fail("file ends before the bitmap info header");

    BmpHeader h;
    h.headerSize = GetU32(raw + kFileHeaderSize);
    switch (h.headerSize) {
        case kCoreHeaderSize:
        case kInfoHeaderSize:
        case kInfoRgbMasksHeaderSize:
        case kInfoRgbaMasksHeaderSize:
        case kV4HeaderSize:
        case kV5HeaderSize:
            break;
        default:
            Fail("unsupported bitmap info header size " + Num(h.headerSize) +
                 " (expected 12, 40, 52, 56, 108 or 124)");
    }
    if (fileBytes < kFileHeaderSize + h.headerSize) {
        Fail("file ends inside the " + Num(h.headerSize) + "-byte bitmap info header");
    }
    const std::uint8_t* info = raw + kFileHeaderSize;
    ReadSome(stream, raw + kFileHeaderSize + 4, h.headerSize - 4);
    const bool core = h.headerSize == kCoreHeaderSize;

    std::int64_t width = 0;
    std::int64_t height = 0;
    int planes = 0;
    if (core) {
        width = GetU16(info + 4);
        height = GetU16(info + 6);
        planes = GetU16(info + 8);
        h.bitCount = GetU16(info + 10);
        h.tableEntrySize = 3;
    } else {
        width = GetI32(info + 4);
        height = GetI32(info + 8);
        planes = GetU16(info + 12);
        h.bitCount = GetU16(info + 14);
        h.compression = GetU32(info + 16);
        h.colorsUsed = GetU32(info + 32);
    }
    if (planes != 1) Fail("bitmap header declares " + Num(planes) + " colour planes instead of 1");
    const int bits = h.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        Fail("unsupported bit count " + Num(bits) + " (expected 1, 4, 8, 16, 24 or 32)");
    }
    if (core && bits > 8 && bits != 24)
        Fail("a core bitmap header cannot hold " + Num(bits) + "-bit pixels");
    CheckCompression(h.compression, bits, core);
    const bool rle = h.compression == kBiRle8 || h.compression == kBiRle4;

    if (width <= 0)
        Fail("bitmap header declares width " + std::to_string(width) + ", not a positive one");
    if (height == 0) Fail("bitmap header declares height 0");
    if (height < 0) {
        if (rle) Fail(CompressionName(h.compression) + " bitmap cannot be stored top-down");
        h.topDown = true;
        height = -height;  // fits: the field is 32-bit and negated in 64 bits
        if (height > std::numeric_limits<int>::max())
            Fail("bitmap header declares an impossible height");
    }
    h.width = static_cast<int>(width);
    h.height = static_cast<int>(height);
    const auto row = BytesPerRow(bits, h.width);
    if (!row) Fail("bitmap width " + Num(h.width) + " is too large");
    h.rowBytes = *row;

    std::uint64_t headersEnd = kFileHeaderSize + h.headerSize;
    if (h.compression == kBiBitfields) {
        const std::uint8_t* m = info + kInfoHeaderSize;
        if (h.headerSize == kInfoHeaderSize) {
            if (fileBytes < headersEnd + kMaskBytes) Fail("file ends inside the bit-field masks");
            ReadSome(stream, raw + headersEnd, kMaskBytes);
            headersEnd += kMaskBytes;
        }
        h.masks = {GetU32(m), GetU32(m + 4), GetU32(m + 8)};
        CheckMask(h.masks.Red, "red", bits);
        CheckMask(h.masks.Green, "green", bits);
        CheckMask(h.masks.Blue, "blue", bits);
        if ((h.masks.Red & h.masks.Green) | (h.masks.Red & h.masks.Blue) |
            (h.masks.Green & h.masks.Blue)) {
            Fail("bit-field masks " + Hex(h.masks.Red) + ", " + Hex(h.masks.Green) + " and " +
                 Hex(h.masks.Blue) + " overlap");
        }
    }
    h.format = FormatOf(bits, h.compression, h.masks);

    h.tableOffset = headersEnd;
    h.pixelOffset = GetU32(raw + 10);
    if (h.pixelOffset < headersEnd) {
        Fail("pixel data offset " + Num(h.pixelOffset) + " lies inside the headers, which end at " +
             Num(headersEnd));
    }
    if (h.pixelOffset > fileBytes) {
        Fail("pixel data offset " + Num(h.pixelOffset) + " lies past the end of the file (" +
             Num(fileBytes) + " bytes)");
    }

    // The colour table fills the room between the headers and the pixel data. It must hold the
    // declared count; a count of 0 means "as many as the bit count allows", and a shorter table
    // is taken as it stands.
    const std::uint64_t tableBytes = h.pixelOffset - headersEnd;
    const std::uint64_t tableRoom = tableBytes / h.tableEntrySize;
    if (h.colorsUsed > tableRoom) {
        const std::string what = bits <= 8 ? "palette of " : "colour table of ";
        Fail(what + Num(h.colorsUsed) + " entries in " + (bits == 8 ? "an " : "a ") + Num(bits) +
             "-bit bitmap but the file holds " + Num(tableBytes) + " bytes of colour table");
    }
    if (bits <= 8) {
        h.paletteLength =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(tableRoom, 1u << bits));
    }

    const std::uint64_t available = fileBytes - h.pixelOffset;
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(h.height);
    const std::string size = Num(h.width) + "x" + Num(h.height);
    if (rle) {
        const std::uint32_t declared = core ? 0 : GetU32(info + 20);
        if (declared > available) {
            Fail(CompressionName(h.compression) + " data of " + Num(declared) +
                 " bytes declared but the file holds " + Num(available) + " bytes of pixel data");
        }
        h.pixelBytes = declared != 0 ? declared : available;
    } else {
        const std::uint64_t needed =
            static_cast<std::uint64_t>(h.rowBytes) * static_cast<std::uint64_t>(h.height);
        if (needed > available) {
            Fail("bitmap header declares " + size + " pixels but the file holds " + Num(available) +
                 " bytes of pixel data, not the " + Num(needed) + " its rows need");
        }
        h.pixelBytes = needed;
    }
    if (pixels > limits.MaxPixels) {
        Fail("bitmap of " + size + " pixels exceeds the limit of " + Num(limits.MaxPixels) +
             " pixels");
    }
    return h;
}

}  // namespace vcl::bmp
