#pragma once
// Builds BMP files byte by byte, with any header kind and any field value (lying ones included),
// for reader tests and fuzz seeds. Depends on nothing but the standard library.
#include <cstdint>
#include <optional>
#include <vector>

namespace bmptest {

struct BmpFields {
    std::uint32_t headerSize = 40;  // 12 (core), 40, 52, 56, 108 (V4) or 124 (V5)
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::uint32_t colorsUsed = 0;
    // Red, green, blue masks: inside headers of 52 bytes and more, after a 40-byte one.
    std::vector<std::uint32_t> masks;
    std::vector<std::uint8_t> table;           // raw colour table bytes
    std::vector<std::uint8_t> pixels;          // raw pixel data
    std::optional<std::uint32_t> pixelOffset;  // default: just after the table
    char magic[2] = {'B', 'M'};
    // V5 headers: a colour profile embedded after the pixels ('MBED'), at profileData from the
    // info header when set (else just after the pixels).
    std::vector<std::uint8_t> profile;
    std::optional<std::uint32_t> profileData;
};

inline void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::vector<std::uint8_t> BuildBmp(const BmpFields& s) {
    const bool core = s.headerSize == 12;
    const bool masksAfter = s.headerSize == 40 && !s.masks.empty();
    const std::size_t headersEnd = 14 + s.headerSize + (masksAfter ? 4 * s.masks.size() : 0);
    std::vector<std::uint8_t> out(headersEnd, 0);
    out[0] = static_cast<std::uint8_t>(s.magic[0]);
    out[1] = static_cast<std::uint8_t>(s.magic[1]);
    const std::size_t offset = headersEnd + s.table.size();
    Put32(out, 10, s.pixelOffset.value_or(static_cast<std::uint32_t>(offset)));
    Put32(out, 14, s.headerSize);
    if (core) {
        Put16(out, 18, static_cast<std::uint32_t>(s.width));
        Put16(out, 20, static_cast<std::uint32_t>(s.height));
        Put16(out, 22, s.planes);
        Put16(out, 24, s.bitCount);
    } else {
        Put32(out, 18, static_cast<std::uint32_t>(s.width));
        Put32(out, 22, static_cast<std::uint32_t>(s.height));
        Put16(out, 26, s.planes);
        Put16(out, 28, s.bitCount);
        Put32(out, 30, s.compression);
        Put32(out, 34, s.sizeImage);
        Put32(out, 46, s.colorsUsed);
        for (std::size_t i = 0; i < s.masks.size() && (masksAfter || 40 + 4 * i < s.headerSize);
             ++i) {
            Put32(out, 54 + 4 * i, s.masks[i]);
        }
    }
    out.insert(out.end(), s.table.begin(), s.table.end());
    out.insert(out.end(), s.pixels.begin(), s.pixels.end());
    if (s.headerSize == 124 && !s.profile.empty()) {
        Put32(out, 14 + 56, 0x4D424544);  // 'MBED'
        Put32(out, 14 + 112, s.profileData.value_or(static_cast<std::uint32_t>(out.size() - 14)));
        Put32(out, 14 + 116, static_cast<std::uint32_t>(s.profile.size()));
        out.insert(out.end(), s.profile.begin(), s.profile.end());
    }
    Put32(out, 2, static_cast<std::uint32_t>(out.size()));
    return out;
}

// A colour table of `count` entries in the order blue, green, red (and a fourth byte unless
// `entrySize` is 3, as core headers have it); entry i is (r, g, b) = (i, 2i, 255 - i).
inline std::vector<std::uint8_t> RampTable(int count, int entrySize = 4) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(static_cast<std::uint8_t>(255 - i));
        out.push_back(static_cast<std::uint8_t>(2 * i));
        out.push_back(static_cast<std::uint8_t>(i));
        if (entrySize == 4) out.push_back(0);
    }
    return out;
}

}  // namespace bmptest
