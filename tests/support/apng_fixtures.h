#pragma once
// Animated PNG files for the readers' tests: pictures made with libpng's own writer, their IDAT
// data put into fdAT chunks after frame controls (the acTL, fcTL and fdAT chunks written here).
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "codec_fixtures.h"

namespace codectest {

// One frame after the default picture: at its offset, disposed of and blended as the format's
// codes say (dispose 0 none, 1 background, 2 previous; blend 0 source, 1 over).
struct ApngFrame {
    PngFixture picture;
    int x = 0;
    int y = 0;
    std::uint8_t dispose = 0;
    std::uint8_t blend = 0;
};

namespace detail {

inline void ApngPut32(Bytes& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline Bytes ApngChunk(const char* type, const Bytes& data) {
    Bytes chunk;
    ApngPut32(chunk, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    chunk.insert(chunk.end(), typed.begin(), typed.end());
    ApngPut32(chunk,
              static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
    return chunk;
}

inline Bytes ApngFrameControl(std::uint32_t sequence, const ApngFrame& frame) {
    Bytes data;
    ApngPut32(data, sequence);
    ApngPut32(data, static_cast<std::uint32_t>(frame.picture.width));
    ApngPut32(data, static_cast<std::uint32_t>(frame.picture.height));
    ApngPut32(data, static_cast<std::uint32_t>(frame.x));
    ApngPut32(data, static_cast<std::uint32_t>(frame.y));
    data.insert(data.end(), {0, 1, 0, 10, frame.dispose, frame.blend});  // 1/10 s
    return ApngChunk("fcTL", data);
}

}  // namespace detail

// The chunks of a PNG file after its signature, as (type, data).
inline std::vector<std::pair<std::string, Bytes>> PngChunks(const Bytes& png) {
    std::vector<std::pair<std::string, Bytes>> chunks;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t size = (std::uint32_t{png[at]} << 24) |
                                   (std::uint32_t{png[at + 1]} << 16) |
                                   (std::uint32_t{png[at + 2]} << 8) | png[at + 3];
        chunks.emplace_back(std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                        png.begin() + static_cast<std::ptrdiff_t>(at + 8)),
                            Bytes(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                  png.begin() + static_cast<std::ptrdiff_t>(at + 8 + size)));
        at += 12 + size;
    }
    return chunks;
}

// The file of `first` with an animation of `others` after its picture; `defaultShown` makes the
// default picture the animation's first frame (an fcTL before its IDAT, with `firstDispose`).
inline Bytes EncodeApng(const PngFixture& first, const std::vector<ApngFrame>& others,
                        bool defaultShown, std::uint8_t firstDispose = 0) {
    const Bytes plain = EncodePng(first);
    Bytes out(plain.begin(), plain.begin() + 8);
    std::uint32_t sequence = 0;  // of fcTL and fdAT chunks together
    bool controlled = false;
    const auto frames = static_cast<std::uint32_t>(others.size() + (defaultShown ? 1 : 0));
    const auto append = [&out](const Bytes& chunk) {
        out.insert(out.end(), chunk.begin(), chunk.end());
    };
    for (const auto& [type, data] : PngChunks(plain)) {
        if (type == "IDAT" && !controlled) {
            controlled = true;
            Bytes control;
            detail::ApngPut32(control, frames);
            detail::ApngPut32(control, 0);  // loop forever
            append(detail::ApngChunk("acTL", control));
            if (defaultShown) {
                append(detail::ApngFrameControl(sequence++, {first, 0, 0, firstDispose, 0}));
            }
        }
        if (type == "IEND") {
            for (const ApngFrame& other : others) {
                append(detail::ApngFrameControl(sequence++, other));
                for (const auto& [otherType, otherData] : PngChunks(EncodePng(other.picture))) {
                    if (otherType != "IDAT") continue;
                    Bytes fdat;
                    detail::ApngPut32(fdat, sequence++);
                    fdat.insert(fdat.end(), otherData.begin(), otherData.end());
                    append(detail::ApngChunk("fdAT", fdat));
                }
            }
        }
        append(detail::ApngChunk(type.c_str(), data));
    }
    return out;
}

}  // namespace codectest
