// Decodes each input through the fast PNG path and through libpng's, and requires the same
// outcome: the same facts, layout, palette and pixels, or a refusal by both. Inputs the fast path
// declines are libpng's alone and not compared.
//
// An input that starts with the PNG signature is a file: its chunk CRCs are repaired first,
// except in one input of five (by length), so that both the data behind the checksums and the
// checks themselves are reached. Any other input makes a well-formed file of its bytes (colour
// type, depth, size, IDAT chunking and compression from its first bytes, then rows of filter
// bytes and samples), so that the unfiltering and the conversion of rows meet every filter on
// every kind of row.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "checking_sink.h"
#include "codecs/png_fast.h"
#include "fuzz_target.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"

namespace {

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void RepairChecksums(std::vector<std::uint8_t>& file) {
    std::size_t at = 8;
    while (at + 12 <= file.size()) {
        const std::uint32_t length = (std::uint32_t{file[at]} << 24) |
                                     (std::uint32_t{file[at + 1]} << 16) |
                                     (std::uint32_t{file[at + 2]} << 8) | file[at + 3];
        if (length > file.size() - at - 12) break;
        const std::uint32_t crc = Crc32(&file[at + 4], length + 4);
        const std::size_t crcAt = at + 8 + length;
        for (std::size_t i = 0; i < 4; ++i) {
            file[crcAt + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        }
        at = crcAt + 4;
    }
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data,
              std::size_t size) {
    Put32(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    Put32(out, Crc32(&out[start], size + 4));
}

// A PNG file made of the input's bytes, or an empty vector when there are too few of them.
std::vector<std::uint8_t> FileOf(const std::uint8_t* data, std::size_t size) {
    if (size <= 8) return {};
    static constexpr std::uint8_t kKinds[][2] = {{0, 8}, {2, 8}, {4, 8}, {6, 8},
                                                 {3, 1}, {3, 2}, {3, 4}, {3, 8}};
    const auto& kind = kKinds[data[0] % 8];
    // Now and then wide or tall enough for several bands; small and quick to make otherwise.
    const std::uint32_t width = 1u + data[1] % 64u + ((data[2] & 3u) == 3u ? 200u : 0u);
    const std::uint32_t height = 1u + data[3] % 128u + ((data[2] & 12u) == 12u ? 100u : 0u);
    const std::size_t chunkBytes = data[4] % 4 == 0 ? 1u + data[5] : std::size_t{1} << 20;
    const int level = data[6] % 4;
    const int channels = kind[0] == 2 ? 3 : kind[0] == 4 ? 2 : kind[0] == 6 ? 4 : 1;
    const std::size_t rowBytes =
        (std::size_t{width} * static_cast<std::size_t>(channels * kind[1]) + 7) / 8;
    const std::uint8_t* bytes = data + 8;
    const std::size_t count = size - 8;
    // The input's bytes over and over: a filter byte, then the row's samples.
    std::vector<std::uint8_t> raw((rowBytes + 1) * height);
    std::size_t at = 0;
    for (std::size_t done = 0; done < raw.size();) {
        const std::size_t piece = std::min(raw.size() - done, count - at);
        std::memcpy(raw.data() + done, bytes + at, piece);
        done += piece;
        at = (at + piece) % count;
    }
    for (std::size_t row = 0; row < raw.size(); row += rowBytes + 1) {
        if (data[7] != 0xFF) raw[row] %= 5;  // rarely a filter type out of range
    }
    uLongf packedBytes = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedBytes);
    if (compress2(packed.data(), &packedBytes, raw.data(), static_cast<uLong>(raw.size()), level) !=
        Z_OK) {
        return {};
    }
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    Put32(ihdr, width);
    Put32(ihdr, height);
    ihdr.insert(ihdr.end(), {kind[1], kind[0], 0, 0, 0});
    PutChunk(file, "IHDR", ihdr.data(), ihdr.size());
    if (kind[0] == 3) {
        std::vector<std::uint8_t> palette;
        for (int i = 0; i < (1 << kind[1]); ++i) {
            palette.insert(palette.end(),
                           {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3),
                            static_cast<std::uint8_t>(255 - i)});
        }
        PutChunk(file, "PLTE", palette.data(), palette.size());
    }
    for (std::size_t i = 0; i < packedBytes; i += chunkBytes) {
        PutChunk(file, "IDAT", packed.data() + i, std::min(chunkBytes, packedBytes - i));
    }
    PutChunk(file, "IEND", nullptr, 0);
    return file;
}

struct Outcome {
    bool accepted = false;
    std::string reason;
};

template <class Decode>
Outcome Run(const std::vector<std::uint8_t>& file, codectest::CheckingSink& sink,
            const Decode& decode) {
    vcl::TBytesStream stream(file);
    Outcome outcome;
    try {
        outcome.accepted = decode(stream, sink);
    } catch (const vcl::Exception& e) {
        outcome.reason = e.what();
    }
    return outcome;
}

[[noreturn]] void Mismatch(const std::string& what) {
    std::fprintf(stderr, "fast and libpng paths disagree: %s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> file;
    if (size >= 8 && std::equal(kSignature, kSignature + 8, data)) {
        file.assign(data, data + size);
        if (size % 5 != 0) RepairChecksums(file);
    } else {
        file = FileOf(data, size);
        if (file.empty()) return 0;
    }
    const vcl::TImageLimits limits{1u << 20};

    // The sink offers its rows or not, as the input's length says, so both ways are exercised.
    const bool offerRows = (size & 2) != 0;
    codectest::CheckingSink fast(offerRows ? codectest::RowUse::Offered : codectest::RowUse::Kept);
    const Outcome fastOutcome = Run(file, fast, [&](vcl::TStream& s, vcl::TPictureSink& sink) {
        return vcl::DecodePngFast(s, sink, limits);
    });
    if (fastOutcome.reason.empty() && !fastOutcome.accepted) return 0;  // declined: libpng's

    codectest::CheckingSink reference(codectest::RowUse::Offered);
    const Outcome libpngOutcome =
        Run(file, reference, [&](vcl::TStream& s, vcl::TPictureSink& sink) {
            vcl::DecodePngWithLibpng(s, sink, limits);
            return true;
        });
    if (!fast.Faults().empty() || !reference.Faults().empty()) {
        Mismatch("sink rules broken: " + fast.Faults() + " / " + reference.Faults());
    }
    const bool fastOk = fastOutcome.accepted && fast.Ended();
    const bool libpngOk = libpngOutcome.accepted && reference.Ended();
    if (fastOk != libpngOk) {
        Mismatch(fastOk ? "only libpng refuses: " + libpngOutcome.reason
                        : "only the fast path refuses: " + fastOutcome.reason);
    }
    if (fastOk) {
        const std::string difference = codectest::Difference(fast, reference);
        if (!difference.empty()) Mismatch(difference);
    }
    return 0;
}
