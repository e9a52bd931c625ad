#include "codecs/gif_codes.h"

#include <array>
#include <string>

#include "vcl/exception.h"

namespace vcl {
namespace {

constexpr int kTableSize = 4096;  // codes of at most 12 bits

}  // namespace

void CheckFrameCodes(const GifSource& source, int codeSize, std::uint64_t pixels) {
    // Code sizes above 8 cannot name a colour-table index; 1 is written for 2 colours by some.
    if (codeSize < 1 || codeSize > 8) {
        throw EInvalidGraphic("the first GIF frame declares an LZW code size of " +
                              std::to_string(codeSize) + ", beyond 1 to 8");
    }
    GifFileType* gif = source.get();
    const int clear = 1 << codeSize;
    const int end = clear + 1;
    // The length of each string in the table; a code's pixels are its string.
    std::array<std::uint16_t, kTableSize> lengths{};
    for (int i = 0; i < clear; ++i) lengths[static_cast<std::size_t>(i)] = 1;
    int next = clear + 2;  // the string being made
    int previous = -1;     // none after a clear code
    std::uint64_t made = 0;
    while (made < pixels) {
        int code = 0;
        if (DGifGetLZCodes(gif, &code) == GIF_ERROR) source.Fail();
        if (code == -1 || code == end) {
            throw EInvalidGraphic(
                "the first GIF frame's compressed pixels end before the frame is complete");
        }
        if (code == clear) {
            next = clear + 2;
            previous = -1;
            continue;
        }
        const bool literal = code < clear;
        if (!literal && (previous < 0 || code > next)) {
            throw EInvalidGraphic(
                "the first GIF frame's compressed pixels hold an LZW code out of "
                "range (" +
                std::to_string(code) + " where " + std::to_string(previous < 0 ? clear - 1 : next) +
                " is the highest possible)");
        }
        const int length = literal       ? 1
                           : code < next ? lengths[static_cast<std::size_t>(code)]
                                         : lengths[static_cast<std::size_t>(previous)] + 1;
        if (previous >= 0 && next < kTableSize) {
            lengths[static_cast<std::size_t>(next)] =
                static_cast<std::uint16_t>(lengths[static_cast<std::size_t>(previous)] + 1);
            ++next;
        }
        made += static_cast<std::uint64_t>(length);
        previous = code;
    }
    // What follows the last pixel (the end code, empty sub-blocks) is skipped by sub-block.
    GifByteType* block = nullptr;
    do {
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR) source.Fail();
    } while (block != nullptr);
}

}  // namespace vcl
