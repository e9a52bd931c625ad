/*
 * Converts BMP headers between little-endian bytes and structs, field by field at fixed offsets,
 * so the host's byte order and struct padding play no part. Decoding checks nothing: the buffer
 * must already hold the bytes the header size calls for, and judging the values is left to the
 * caller. Encoding covers the file header, the 40-byte info header and the masks, which are
 * written separately.
 */
#include "codecs/bmp_format.h"

namespace vcl::bmp {
namespace {

// Keeps the bit pattern: 0xFFFFFFFE becomes -2, which as a height means two rows stored top-down.
std::int32_t GetI32(const std::uint8_t* p) noexcept {
    return static_cast<std::int32_t>(GetU32(p));
}
void PutU16(std::uint8_t* p, std::uint16_t v) noexcept {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(std::uint8_t* p, std::uint32_t v) noexcept {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

FileHeader DecodeFileHeader(const std::uint8_t* bytes) noexcept {
    FileHeader h;
    h.magic[0] = bytes[file_field::kMagic];
    h.magic[1] = bytes[file_field::kMagic + 1];
    h.fileSize = GetU32(bytes + file_field::kFileSize);
    h.pixelOffset = GetU32(bytes + file_field::kPixelOffset);
    return h;
}

void EncodeFileHeader(const FileHeader& header, std::uint8_t* bytes) noexcept {
    // Clears the four reserved bytes at offsets 6 to 9, which no field below writes.
    for (std::size_t i = 0; i < kFileHeaderSize; ++i) bytes[i] = 0;
    bytes[file_field::kMagic] = header.magic[0];
    bytes[file_field::kMagic + 1] = header.magic[1];
    PutU32(bytes + file_field::kFileSize, header.fileSize);
    PutU32(bytes + file_field::kPixelOffset, header.pixelOffset);
}

InfoHeader DecodeInfoHeader(const std::uint8_t* bytes, std::uint32_t headerSize) noexcept {
    InfoHeader h;
    h.headerSize = headerSize;
    if (headerSize == kCoreHeaderSize) {
        // Core sizes are unsigned 16-bit, so 0xFFFF widens to 65535 and a core height is never
        // negative.
        h.width = GetU16(bytes + core_field::kWidth);
        h.height = GetU16(bytes + core_field::kHeight);
        h.planes = GetU16(bytes + core_field::kPlanes);
        h.bitCount = GetU16(bytes + core_field::kBitCount);
        return h;
    }
    h.width = GetI32(bytes + info_field::kWidth);
    h.height = GetI32(bytes + info_field::kHeight);
    h.planes = GetU16(bytes + info_field::kPlanes);
    h.bitCount = GetU16(bytes + info_field::kBitCount);
    h.compression = GetU32(bytes + info_field::kCompression);
    h.sizeImage = GetU32(bytes + info_field::kSizeImage);
    h.colorsUsed = GetU32(bytes + info_field::kColorsUsed);
    // These tests use the size passed in, not the one stored in the bytes. The reader passes 40
    // for a 64-byte OS/2 header, which keeps its extra fields from being taken for masks.
    if (headerSize >= kInfoRgbMasksHeaderSize) h.masks = DecodeMasks(bytes + info_field::kRedMask);
    if (headerSize >= kInfoRgbaMasksHeaderSize)
        h.alphaMask = GetU32(bytes + info_field::kAlphaMask);
    if (headerSize >= kV4HeaderSize) h.colorSpace = GetU32(bytes + info_field::kColorSpace);
    if (headerSize >= kV5HeaderSize) {
        h.profileData = GetU32(bytes + info_field::kProfileData);
        h.profileSize = GetU32(bytes + info_field::kProfileSize);
    }
    return h;
}

void EncodeInfoHeader(const InfoHeader& header, std::uint8_t* bytes) noexcept {
    // The resolution and important-colours fields have no member in InfoHeader and stay 0.
    for (std::size_t i = 0; i < kInfoHeaderSize; ++i) bytes[i] = 0;
    PutU32(bytes + info_field::kHeaderSize, kInfoHeaderSize);
    PutU32(bytes + info_field::kWidth, static_cast<std::uint32_t>(header.width));
    PutU32(bytes + info_field::kHeight, static_cast<std::uint32_t>(header.height));
    PutU16(bytes + info_field::kPlanes, header.planes);
    PutU16(bytes + info_field::kBitCount, header.bitCount);
    PutU32(bytes + info_field::kCompression, header.compression);
    PutU32(bytes + info_field::kSizeImage, header.sizeImage);
    PutU32(bytes + info_field::kColorsUsed, header.colorsUsed);
}

// The masks keep their order and spacing after a 40-byte header.
constexpr std::size_t kGreenAfterRed = info_field::kGreenMask - info_field::kRedMask;
constexpr std::size_t kBlueAfterRed = info_field::kBlueMask - info_field::kRedMask;

// Takes a pointer to the red mask itself, so the same code serves masks inside a header and those
// after it; green and blue follow at 4 and 8 bytes.
TBitFields DecodeMasks(const std::uint8_t* bytes) noexcept {
    return {GetU32(bytes), GetU32(bytes + kGreenAfterRed), GetU32(bytes + kBlueAfterRed)};
}

void EncodeMasks(const TBitFields& masks, std::uint8_t* bytes) noexcept {
    PutU32(bytes, masks.Red);
    PutU32(bytes + kGreenAfterRed, masks.Green);
    PutU32(bytes + kBlueAfterRed, masks.Blue);
}

}  // namespace vcl::bmp
