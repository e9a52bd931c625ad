/* floor_tiff.c - libtiff's decode of a TIFF's strips or tiles whole (whole deflate strips are
 * inflated by libdeflate), samples as stored.
 * Usage: floor_tiff FILE.tif   prints "WIDTH HEIGHT SUM" */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <tiffio.h>

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    TIFF *tif = TIFFOpen(argv[1], "r");
    if (!tif) return 1;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    const int tiled = TIFFIsTiled(tif);
    const tmsize_t bytes = tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
    const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    uint8_t *buffer = malloc((size_t)bytes);
    uint64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const tmsize_t got = tiled ? TIFFReadEncodedTile(tif, i, buffer, bytes)
                                   : TIFFReadEncodedStrip(tif, i, buffer, bytes);
        if (got < 0) return 3;
        for (tmsize_t k = 0; k < got; k += 64) sum += buffer[k];
    }
    printf("%u %u %llu\n", w, h, (unsigned long long)sum);
    TIFFClose(tif);
    return 0;
}
