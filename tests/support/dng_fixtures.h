#pragma once
// Small DNG files built byte by byte, as a camera or a converter writes them: a little-endian TIFF
// whose first directory (just after the header) holds one uncompressed RGGB Bayer picture of
// 16-bit photosites, the DNG version, a colour matrix whose camera is sRGB's primaries (so that
// grey stays grey), the white balance the camera saw and an orientation. Depends on nothing but
// the standard library.
#include <cstdint>
#include <string>
#include <vector>

namespace codectest {

struct DngFixture {
    int width = 8;
    int height = 6;
    int whiteLevel = 4095;                  // 12-bit photosites
    std::vector<std::uint16_t> photosites;  // width x height, rows first, RGGB
    double neutral[3] = {1, 1, 1};          // AsShotNeutral: the camera's white, per channel
    int orientation = 1;
};

inline std::vector<std::uint8_t> BuildDng(const DngFixture& f) {
    struct Entry {
        std::uint16_t tag;
        std::uint16_t type;  // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, 10 SRATIONAL
        std::uint32_t count;
        std::vector<std::uint8_t> value;
    };
    const auto u16 = [](std::uint32_t v) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(v),
                                         static_cast<std::uint8_t>(v >> 8)};
    };
    const auto u32 = [](std::uint32_t v) {
        std::vector<std::uint8_t> b;
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return b;
    };
    const auto ascii = [](const std::string& s) {
        std::vector<std::uint8_t> b(s.begin(), s.end());
        b.push_back(0);
        return b;
    };
    // (Signed) rationals over 10000; a negative numerator in two's complement.
    const auto rationals = [&u32](const std::vector<double>& values) {
        std::vector<std::uint8_t> b;
        for (const double v : values) {
            const auto n = static_cast<std::int32_t>(v * 10000.0 + (v < 0 ? -0.5 : 0.5));
            for (const std::uint8_t byte : u32(static_cast<std::uint32_t>(n))) b.push_back(byte);
            for (const std::uint8_t byte : u32(10000)) b.push_back(byte);
        }
        return b;
    };
    const auto pixelBytes = static_cast<std::uint32_t>(f.width * f.height * 2);
    // XYZ (D65) to linear sRGB: a camera whose primaries are sRGB's.
    const std::vector<double> xyzToCamera = {3.2406, -1.5372, -0.4986, -0.9689, 1.8758,
                                             0.0415, 0.0557,  -0.2040, 1.0570};
    std::vector<Entry> entries = {
        {254, 4, 1, u32(0)},
        {256, 4, 1, u32(static_cast<std::uint32_t>(f.width))},
        {257, 4, 1, u32(static_cast<std::uint32_t>(f.height))},
        {258, 3, 1, u16(16)},
        {259, 3, 1, u16(1)},
        {262, 3, 1, u16(32803)},  // colour filter array
        {271, 2, 0, ascii("Hgm")},
        {272, 2, 0, ascii("Test Camera")},
        {273, 4, 1, u32(0)},  // the strip's offset, set below
        {274, 3, 1, u16(static_cast<std::uint32_t>(f.orientation))},
        {277, 3, 1, u16(1)},
        {278, 4, 1, u32(static_cast<std::uint32_t>(f.height))},
        {279, 4, 1, u32(pixelBytes)},
        {284, 3, 1, u16(1)},
        {33421, 3, 2,
         [&] {
             auto b = u16(2);
             for (const std::uint8_t byte : u16(2)) b.push_back(byte);
             return b;
         }()},
        {33422, 1, 4, {0, 1, 1, 2}},  // red, green / green, blue
        {50706, 1, 4, {1, 4, 0, 0}},  // DNG 1.4
        {50708, 2, 0, ascii("Hgm Test Camera")},
        {50717, 4, 1, u32(static_cast<std::uint32_t>(f.whiteLevel))},
        {50721, 10, 9, rationals(xyzToCamera)},
        {50728, 5, 3, rationals({f.neutral[0], f.neutral[1], f.neutral[2]})},
        {50778, 3, 1, u16(21)},  // D65
    };
    for (Entry& e : entries) {
        if (e.type == 2) e.count = static_cast<std::uint32_t>(e.value.size());
    }
    // Header, directory, then the values that do not fit an entry, then the photosites.
    const std::size_t directoryBytes = 2 + entries.size() * 12 + 4;
    std::size_t valuesAt = 8 + directoryBytes;
    std::size_t extra = 0;
    for (const Entry& e : entries) {
        if (e.value.size() > 4) extra += (e.value.size() + 1) / 2 * 2;
    }
    const std::size_t stripAt = valuesAt + extra;
    entries[8].value = u32(static_cast<std::uint32_t>(stripAt));

    std::vector<std::uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0};
    for (const std::uint8_t b : u16(static_cast<std::uint32_t>(entries.size()))) out.push_back(b);
    std::vector<std::uint8_t> values;
    for (const Entry& e : entries) {
        for (const std::uint8_t b : u16(e.tag)) out.push_back(b);
        for (const std::uint8_t b : u16(e.type)) out.push_back(b);
        for (const std::uint8_t b : u32(e.count)) out.push_back(b);
        if (e.value.size() <= 4) {
            std::vector<std::uint8_t> inline4 = e.value;
            inline4.resize(4, 0);
            out.insert(out.end(), inline4.begin(), inline4.end());
        } else {
            for (const std::uint8_t b : u32(static_cast<std::uint32_t>(valuesAt + values.size())))
                out.push_back(b);
            values.insert(values.end(), e.value.begin(), e.value.end());
            if (values.size() % 2 != 0) values.push_back(0);
        }
    }
    for (int i = 0; i < 4; ++i) out.push_back(0);  // no next directory
    out.insert(out.end(), values.begin(), values.end());
    for (const std::uint16_t p : f.photosites) {
        out.push_back(static_cast<std::uint8_t>(p));
        out.push_back(static_cast<std::uint8_t>(p >> 8));
    }
    return out;
}

}  // namespace codectest
