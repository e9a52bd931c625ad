// Writes the BMP reader's seed corpus: one small file per header kind, bit count, compression
// and row order, built with the same byte-level builder as the reader's tests.
// Build and run with fuzz/seedgen/make.sh seedgen.
#include <cstdio>
#include <string>
#include <vector>

#include "bmp_builder.h"

namespace {

using bmptest::BmpFields;
using bmptest::RampTable;

// Fills the buffer with bytes 11, 48, 85 and so on, wrapping at 256. As 37 is odd, 256 bytes in a
// row are all different, so a misplaced read changes the result.
std::vector<std::uint8_t> Pattern(std::size_t bytes) {
    std::vector<std::uint8_t> out(bytes);
    for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return out;
}

// Makes an uncompressed picture; a negative height means the rows are stored top down. Masked and
// Rle start from this and then replace what differs.
BmpFields Plain(std::uint32_t header, std::uint16_t bits, int width, int height) {
    BmpFields s;
    s.headerSize = header;
    s.bitCount = bits;
    s.width = width;
    s.height = height;
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, and (72 + 31) / 32 * 4 = 12
    // bytes, three of them padding.
    const std::size_t row = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    // The sign of the height only sets row order, so the byte count uses its size: -2 still needs
    // two rows.
    s.pixels = Pattern(row * static_cast<std::size_t>(height < 0 ? -height : height));
    // Depths up to 8 bits need a colour table of 2 to the power of bits entries. The 12-byte
    // header uses three-byte entries, the later ones four.
    if (bits <= 8) s.table = RampTable(1 << bits, header == 12 ? 3 : 4);
    return s;
}

// Compression 3 means that the channels are given by bit masks, listed as red, green, blue and
// optionally alpha.
BmpFields Masked(std::uint32_t header, std::uint16_t bits, std::vector<std::uint32_t> masks) {
    BmpFields s = Plain(header, bits, 3, 2);
    s.compression = 3;
    s.masks = std::move(masks);
    return s;
}

// Takes a hand-written run-length stream for a 6x4 picture. In rle8-all-codes, 3, 5 is a run, 0, 0
// ends the row, 0, 3 starts three literals plus a pad byte, 0, 2, 1, 1 moves one right and one row
// on, and 0, 1 ends the picture.
BmpFields Rle(bool four, std::vector<std::uint8_t> data) {
    BmpFields s = Plain(40, four ? 4 : 8, 6, 4);
    s.compression = four ? 2 : 1;
    s.table = RampTable(16);
    // Must match the 16-entry table above; left unset, the depth would imply 256 entries for 8
    // bits.
    s.colorsUsed = 16;
    s.pixels = std::move(data);
    return s;
}

// An embedded profile's bytes (the reader copies them; they need not parse).
BmpFields WithProfile(BmpFields s) {
    s.profile = Pattern(200);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const std::pair<const char*, BmpFields> seeds[] = {
        {"info-24bit.bmp", Plain(40, 24, 3, 2)},
        {"info-24bit-topdown.bmp", Plain(40, 24, 3, -2)},
        {"info-32bit.bmp", Plain(40, 32, 2, 2)},
        {"info-16bit-555.bmp", Plain(40, 16, 3, 2)},
        {"info-16bit-565-masks.bmp", Masked(40, 16, {0xF800, 0x7E0, 0x1F})},
        {"info52-16bit-444.bmp", Masked(52, 16, {0xF00, 0xF0, 0xF})},
        {"info56-32bit-888.bmp", Masked(56, 32, {0xFF0000, 0xFF00, 0xFF, 0})},
        {"v4-32bit-10bit-masks.bmp", Masked(108, 32, {0x3FF00000, 0xFFC00, 0x3FF})},
        {"v5-16bit-565.bmp", Masked(124, 16, {0xF800, 0x7E0, 0x1F})},
        {"core-8bit.bmp", Plain(12, 8, 5, 2)},
        {"core-1bit.bmp", Plain(12, 1, 9, 2)},
        {"info-1bit-topdown.bmp", Plain(40, 1, 17, -3)},
        {"info-4bit.bmp", Plain(40, 4, 5, 3)},
        {"v5-8bit.bmp", Plain(124, 8, 3, 3)},
        {"rle8-all-codes.bmp",
         Rle(false, {3, 5, 0, 0, 0, 3, 1, 2, 3, 0, 0, 2, 1, 1, 2, 7, 0, 0, 6, 9, 0, 1})},
        {"rle4-all-codes.bmp",
         Rle(true, {5, 0x12, 0, 0, 0, 3, 0xAB, 0xC0, 0, 2, 1, 1, 2, 0x77, 0, 0, 6, 0x9A, 0, 1})},
        // Runs that cover the row padding, as a common writer makes them, and an early end.
        {"rle8-runs-past-the-row.bmp",
         Rle(false, {8, 5, 0, 0, 0, 7, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 1})},
        {"v5-32bit-alpha.bmp", Masked(124, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000})},
        {"v5-24bit-profile.bmp", WithProfile(Plain(124, 24, 3, 2))},
        // OS/2 2.x's 64-byte header, whose compressions 3 and 4 are its own.
        {"os2v2-8bit.bmp", Plain(64, 8, 3, 2)},
        {"os2v2-rle4.bmp", [] {
             BmpFields s = Rle(true, {5, 0x12, 0, 0, 6, 0x9A, 0, 1});
             // Rle builds for a 40-byte header, so only the size is changed; compression 2 means
             // RLE4 under this header as well.
             s.headerSize = 64;
             return s;
         }()},
    };
    for (const auto& [name, fields] : seeds) {
        BmpFields s = fields;
        // States the count for uncompressed 8-bit seeds, equal to the 256 entries Plain made. The
        // compression test keeps RLE8 seeds at 16.
        if (s.bitCount == 8 && s.compression == 0) s.colorsUsed = 256;
        const auto bytes = bmptest::BuildBmp(s);
        const std::string path = dir + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
            std::fclose(f) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
