// Writes the TIFF decoder's seed corpus: one small file per colour kind, depth, layout,
// compression and byte order, made with libtiff's writer through the tests' fixture code.
// Build and run with fuzz/seedgen/make.sh tiff_seeds.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tiff_fixtures.h"

namespace {

using tifftest::Bytes;
using tifftest::TiffPage;

// Exits with status 1 when opening, writing or closing fails, so a partial corpus never ends in a
// success status.
void Save(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f)) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

// Makes a page with width * height * spp samples, where spp counts alpha and other extra channels
// too. Tiled, With and Jpeg each adjust a page made here.
TiffPage Page(std::uint16_t photometric, std::uint16_t bits, std::uint16_t spp,
              std::uint16_t compression, std::uint32_t width = 9, std::uint32_t height = 7) {
    TiffPage p;
    p.width = width;
    p.height = height;
    p.photometric = photometric;
    p.bits = bits;
    p.samplesPerPixel = spp;
    p.compression = compression;
    const std::uint32_t top = (1u << bits) - 1;
    for (std::uint32_t i = 0; i < width * height * spp; ++i) {
        // Keeps samples within the depth: at 4 bits, i = 5 gives (185 + 1) % 16 = 10.
        p.samples.push_back(static_cast<std::uint16_t>((i * 37u + i / 5) % (top + 1)));
    }
    if (photometric == PHOTOMETRIC_PALETTE) {
        // A TIFF colour map has 2 to the power of bits entries for each of red, green and blue,
        // hence the loop up to and including top. Multiplying by 257 takes 255 to 65535, so green
        // and blue span the 16-bit range at 8 bits; deeper palettes would wrap in the cast.
        for (std::uint32_t i = 0; i <= top; ++i) {
            p.red.push_back(static_cast<std::uint16_t>(i * 29 * 257 % 65536));
            p.green.push_back(static_cast<std::uint16_t>(i * 257));
            p.blue.push_back(static_cast<std::uint16_t>(65535 - i * 257));
        }
    }
    return p;
}

// Replaces the size given to Page with 17x9 in 16x16 tiles. That takes two tiles side by side,
// where the second holds one real column and both have rows below the picture, so a reader has to
// crop them.
TiffPage Tiled(TiffPage p) {
    p.width = 17;
    p.height = 9;
    p.tileWidth = p.tileLength = 16;
    const std::uint32_t top = (1u << p.bits) - 1;
    // The samples from Page were counted for its old size, so they are made again for 17x9. The
    // colour map depends only on the depth and is kept.
    p.samples.clear();
    for (std::uint32_t i = 0; i < p.width * p.height * p.samplesPerPixel; ++i) {
        p.samples.push_back(static_cast<std::uint16_t>((i * 13u) % (top + 1)));
    }
    return p;
}

// Sets the storage layout and leaves size, samples and tiles alone, so it can wrap Tiled. Each
// extra entry describes a channel already counted in spp: grey with alpha has spp 2 and one entry.
// With 7 rows and 2 rows per strip there are four strips, the last holding one row.
TiffPage With(TiffPage p, std::uint16_t planar, std::uint32_t rowsPerStrip,
              std::vector<std::uint16_t> extra = {}, std::uint16_t predictor = 0) {
    p.planar = planar;
    p.rowsPerStrip = rowsPerStrip;
    p.extraSamples = std::move(extra);
    p.predictor = predictor;
    return p;
}

// Builds a 16x16 page of 8-bit samples. A tile of 0 is passed for the strip seeds, where 16 rows
// per strip put the picture in one strip; 16 makes one tile of the same area.
TiffPage Jpeg(std::uint16_t photometric, std::uint16_t spp, bool fromRgb, std::uint32_t tile) {
    TiffPage p = Page(photometric, 8, spp, COMPRESSION_JPEG, 16, 16);
    p.jpegQuality = 75;
    p.jpegFromRgb = fromRgb;
    p.rowsPerStrip = 16;
    p.tileWidth = p.tileLength = tile;
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const std::uint16_t contig = PLANARCONFIG_CONTIG;
    const std::uint16_t planar = PLANARCONFIG_SEPARATE;
    const std::vector<std::uint16_t> alpha{EXTRASAMPLE_UNASSALPHA};
    TiffPage ycbcr = Page(PHOTOMETRIC_YCBCR, 8, 3, COMPRESSION_NONE);
    // Subsampling of 1 by 1 gives each pixel its own Cb and Cr, matching the three samples per
    // pixel Page made. TIFF's default is 2 by 2, which would need a different sample count.
    ycbcr.ycbcrHorizontal = ycbcr.ycbcrVertical = 1;
    TiffPage icc = Page(PHOTOMETRIC_RGB, 8, 3, COMPRESSION_NONE, 3, 2);
    icc.icc = Bytes(40, 7);
    const struct {
        const char* name;
        std::vector<TiffPage> pages;
        // A libtiff open mode, not an fopen one: the b in "wb" asks for big-endian output, and the
        // 8 in "w8" for BigTIFF with its 64-bit offsets.
        const char* mode;
    } seeds[] = {
        {"bilevel-g4", {Page(PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX4, 33, 9)}, "w"},
        {"bilevel-packbits", {Page(PHOTOMETRIC_MINISBLACK, 1, 1, COMPRESSION_PACKBITS)}, "w"},
        {"grey-4bit", {Page(PHOTOMETRIC_MINISBLACK, 4, 1, COMPRESSION_NONE)}, "w"},
        {"grey-8bit-lzw-strips",
         {With(Page(PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_LZW), contig, 2, {},
               PREDICTOR_HORIZONTAL)},
         "w"},
        // Strips enough to be decoded on several threads.
        {"grey-8bit-lzw-many-strips",
         {With(Page(PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_LZW, 12, 160), contig, 2)},
         "w"},
        {"grey-12bit", {Page(PHOTOMETRIC_MINISBLACK, 12, 1, COMPRESSION_NONE)}, "w"},
        {"grey-16bit-deflate-be",
         {With(Page(PHOTOMETRIC_MINISBLACK, 16, 1, COMPRESSION_ADOBE_DEFLATE), contig, 3, {},
               PREDICTOR_HORIZONTAL)},
         "wb"},
        {"grey-alpha-8bit-planar",
         {With(Page(PHOTOMETRIC_MINISBLACK, 8, 2, COMPRESSION_NONE), planar, 4, alpha)},
         "w"},
        {"palette-2bit", {Page(PHOTOMETRIC_PALETTE, 2, 1, COMPRESSION_NONE)}, "w"},
        {"palette-4bit-tiles", {Tiled(Page(PHOTOMETRIC_PALETTE, 4, 1, COMPRESSION_LZW))}, "w"},
        {"palette-8bit", {Page(PHOTOMETRIC_PALETTE, 8, 1, COMPRESSION_PACKBITS)}, "w"},
        {"rgb-8bit-tiles-packbits",
         {Tiled(Page(PHOTOMETRIC_RGB, 8, 3, COMPRESSION_PACKBITS))},
         "w"},
        {"rgb-16bit-bigtiff", {Page(PHOTOMETRIC_RGB, 16, 3, COMPRESSION_NONE)}, "w8"},
        {"rgba-8bit-planar-tiles",
         {With(Tiled(Page(PHOTOMETRIC_RGB, 8, 4, COMPRESSION_LZW)), planar, 0, alpha)},
         "w"},
        {"rgba-associated",
         {With(Page(PHOTOMETRIC_RGB, 8, 4, COMPRESSION_NONE), contig, 0, {EXTRASAMPLE_ASSOCALPHA})},
         "w"},
        {"cmyk-8bit", {Page(PHOTOMETRIC_SEPARATED, 8, 4, COMPRESSION_LZW)}, "w"},
        {"cmyk-16bit-planar",
         {With(Page(PHOTOMETRIC_SEPARATED, 16, 4, COMPRESSION_NONE), planar, 7)},
         "wb"},
        {"ycbcr-jpeg-strips", {Jpeg(PHOTOMETRIC_YCBCR, 3, true, 0)}, "w"},
        {"ycbcr-jpeg-tiles", {Jpeg(PHOTOMETRIC_YCBCR, 3, true, 16)}, "w"},
        {"grey-jpeg", {Jpeg(PHOTOMETRIC_MINISBLACK, 1, false, 0)}, "w"},
        {"ycbcr-uncompressed", {ycbcr}, "w"},
        {"three-pages",
         {Page(PHOTOMETRIC_RGB, 8, 3, COMPRESSION_NONE, 3, 2),
          Page(PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_NONE, 2, 2),
          Page(PHOTOMETRIC_PALETTE, 1, 1, COMPRESSION_NONE, 4, 1)},
         "w"},
        {"icc-profile", {icc}, "w"},
    };
    for (const auto& seed : seeds) {
        // Names in the table have no extension, as it is added here. The pages of a seed go into
        // one file in list order, which is how three-pages mixes colour kinds and sizes.
        Save(dir + "/" + seed.name + ".tif", tifftest::WriteTiff(seed.pages, seed.mode));
    }
    return 0;
}
