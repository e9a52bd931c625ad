#pragma once
// PNM and PAM files written byte by byte as the formats define them, for the reader's tests and
// its fuzz seeds.
#include <cstdint>
#include <string>
#include <vector>

namespace pnmtest {

using Bytes = std::vector<std::uint8_t>;

inline void Append(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

// The raster of `samples` (row by row, interleaved): plain as decimal text, one row per line
// (P1 as digits with no space between them); raw as bytes, or big-endian pairs above maxval 255,
// P4 as bits packed into bytes per row.
inline void AppendRaster(Bytes& out, int kind, int width, std::uint32_t maxval,
                         const std::vector<std::uint16_t>& samples, int depth) {
    const auto perRow = static_cast<std::size_t>(width) * static_cast<std::size_t>(depth);
    if (kind <= 3) {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            Append(out, std::to_string(samples[i]));
            if (kind != 1 || (i + 1) % perRow == 0)
                out.push_back((i + 1) % perRow == 0 ? '\n' : ' ');
        }
        return;
    }
    if (kind == 4) {
        for (std::size_t row = 0; row * perRow < samples.size(); ++row) {
            std::vector<std::uint8_t> bytes((perRow + 7) / 8, 0);
            for (std::size_t x = 0; x < perRow; ++x) {
                if (samples[row * perRow + x] != 0)
                    bytes[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
        return;
    }
    for (const std::uint16_t v : samples) {
        if (maxval > 255) out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    }
}

// P1 to P6; `maxval` is not written for P1 and P4.
inline Bytes Pnm(int kind, int width, int height, std::uint32_t maxval,
                 const std::vector<std::uint16_t>& samples) {
    Bytes out;
    Append(out, "P" + std::to_string(kind) + "\n" + std::to_string(width) + " " +
                    std::to_string(height) + "\n");
    if (kind != 1 && kind != 4) Append(out, std::to_string(maxval) + "\n");
    AppendRaster(out, kind, width, maxval, samples, kind == 3 || kind == 6 ? 3 : 1);
    return out;
}

// P7; no TUPLTYPE line when `tupleType` is empty.
inline Bytes Pam(int width, int height, int depth, std::uint32_t maxval,
                 const std::string& tupleType, const std::vector<std::uint16_t>& samples) {
    Bytes out;
    Append(out, "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
                    "\nDEPTH " + std::to_string(depth) + "\nMAXVAL " + std::to_string(maxval) +
                    "\n");
    if (!tupleType.empty()) Append(out, "TUPLTYPE " + tupleType + "\n");
    Append(out, "ENDHDR\n");
    AppendRaster(out, 7, width, maxval, samples, depth);
    return out;
}

}  // namespace pnmtest
