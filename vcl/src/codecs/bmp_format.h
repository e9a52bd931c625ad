#pragma once
// The BMP file form's headers, by name: the fields' offsets and one encoding and decoding of
// each header, shared by the reader and the writer. Fields are little-endian.
#include <cstddef>
#include <cstdint>

#include "vcl/bitmap.h"

namespace vcl::bmp {

// BITMAPFILEHEADER, from the start of the file.
namespace file_field {
inline constexpr std::size_t kMagic = 0;  // "BM"
inline constexpr std::size_t kFileSize = 2;
inline constexpr std::size_t kPixelOffset = 10;
}  // namespace file_field

// BITMAPCOREHEADER, from the start of the info header.
namespace core_field {
inline constexpr std::size_t kHeaderSize = 0;
inline constexpr std::size_t kWidth = 4;  // 16 bits, unsigned
inline constexpr std::size_t kHeight = 6;
inline constexpr std::size_t kPlanes = 8;
inline constexpr std::size_t kBitCount = 10;
}  // namespace core_field

// BITMAPINFOHEADER and its extensions (52 and 56 bytes, V4, V5), from the start of the info
// header. The masks lie inside headers of 52 bytes and more, and just after a 40-byte one.
namespace info_field {
inline constexpr std::size_t kHeaderSize = 0;
inline constexpr std::size_t kWidth = 4;
inline constexpr std::size_t kHeight = 8;  // negative: rows stored top-down
inline constexpr std::size_t kPlanes = 12;
inline constexpr std::size_t kBitCount = 14;
inline constexpr std::size_t kCompression = 16;
inline constexpr std::size_t kSizeImage = 20;
inline constexpr std::size_t kColorsUsed = 32;
inline constexpr std::size_t kRedMask = 40;
inline constexpr std::size_t kGreenMask = 44;
inline constexpr std::size_t kBlueMask = 48;
inline constexpr std::size_t kAlphaMask = 52;     // headers of 56 bytes and more
inline constexpr std::size_t kColorSpace = 56;    // V4 and V5
inline constexpr std::size_t kProfileData = 112;  // V5: from the start of the info header
inline constexpr std::size_t kProfileSize = 116;  // V5
}  // namespace info_field

inline constexpr std::size_t kFileHeaderSize = 14;
inline constexpr std::uint32_t kCoreHeaderSize = 12;
inline constexpr std::uint32_t kInfoHeaderSize = 40;
inline constexpr std::uint32_t kInfoRgbMasksHeaderSize = 52;
inline constexpr std::uint32_t kInfoRgbaMasksHeaderSize = 56;
inline constexpr std::uint32_t kV4HeaderSize = 108;
inline constexpr std::uint32_t kV5HeaderSize = 124;
inline constexpr std::size_t kMaskBytes = 12;  // red, green and blue masks after an info header

inline constexpr std::uint32_t kBiRgb = 0;
inline constexpr std::uint32_t kBiRle8 = 1;
inline constexpr std::uint32_t kBiRle4 = 2;
inline constexpr std::uint32_t kBiBitfields = 3;

// A V5 header's colour space when its profile is embedded in the file ('MBED').
inline constexpr std::uint32_t kProfileEmbedded = 0x4D424544;

struct FileHeader {
    std::uint8_t magic[2] = {'B', 'M'};
    std::uint32_t fileSize = 0;
    std::uint32_t pixelOffset = 0;
};

// The fields of every info header kind; a core header's narrower ones widened, those a header
// kind lacks left 0.
struct InfoHeader {
    std::uint32_t headerSize = kInfoHeaderSize;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t sizeImage = 0;
    std::uint32_t colorsUsed = 0;
    TBitFields masks;  // headers of 52 bytes and more
    std::uint32_t alphaMask = 0;
    std::uint32_t colorSpace = 0;
    std::uint32_t profileData = 0;
    std::uint32_t profileSize = 0;
};

FileHeader DecodeFileHeader(const std::uint8_t* bytes) noexcept;  // kFileHeaderSize bytes
void EncodeFileHeader(const FileHeader& header, std::uint8_t* bytes) noexcept;

// `bytes` holds header.headerSize bytes (read from the first four).
InfoHeader DecodeInfoHeader(const std::uint8_t* bytes, std::uint32_t headerSize) noexcept;
// Writes a 40-byte info header (headerSize must be kInfoHeaderSize).
void EncodeInfoHeader(const InfoHeader& header, std::uint8_t* bytes) noexcept;

// The red, green and blue masks as they follow a 40-byte info header (kMaskBytes bytes).
TBitFields DecodeMasks(const std::uint8_t* bytes) noexcept;
void EncodeMasks(const TBitFields& masks, std::uint8_t* bytes) noexcept;

inline std::uint16_t GetU16(const std::uint8_t* p) noexcept {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t GetU32(const std::uint8_t* p) noexcept {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace vcl::bmp
