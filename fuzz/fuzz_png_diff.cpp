// Decodes each input through the fast PNG path and through libpng's, and requires the same
// outcome: the same facts, layout, palette and pixels, or a refusal by both. Inputs the fast path
// declines are libpng's alone and not compared. Chunk CRCs are repaired first, except in one
// input of five (by length), so that both the data behind the checksums and the checks
// themselves are reached.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "codecs/png_fast.h"
#include "picture_recorder.h"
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

struct Outcome {
    bool accepted = false;
    std::string reason;
};

template <class Decode>
Outcome Run(const std::vector<std::uint8_t>& file, picturetest::PictureRecorder& sink,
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
    std::vector<std::uint8_t> file(data, data + size);
    if (size % 5 != 0) RepairChecksums(file);
    const vcl::TImageLimits limits{1u << 20};

    // The sink offers its rows or not, as the input's length says, so both ways are exercised.
    const bool offerRows = (size & 2) != 0;
    picturetest::PictureRecorder fast(offerRows);
    const Outcome fastOutcome = Run(file, fast, [&](vcl::TStream& s, vcl::TPictureSink& sink) {
        return vcl::DecodePngFast(s, sink, limits);
    });
    if (fastOutcome.reason.empty() && !fastOutcome.accepted) return 0;  // declined: libpng's

    picturetest::PictureRecorder reference(true);
    const Outcome libpngOutcome =
        Run(file, reference, [&](vcl::TStream& s, vcl::TPictureSink& sink) {
            vcl::DecodePngWithLibpng(s, sink, limits);
            return true;
        });
    const bool fastOk = fastOutcome.accepted && fast.Complete();
    const bool libpngOk = libpngOutcome.accepted && reference.Complete();
    if (fastOk != libpngOk) {
        Mismatch(fastOk ? "only libpng refuses: " + libpngOutcome.reason
                        : "only the fast path refuses: " + fastOutcome.reason);
    }
    if (fastOk) {
        const std::string difference = picturetest::Difference(fast, reference);
        if (!difference.empty()) Mismatch(difference);
    }
    return 0;
}
