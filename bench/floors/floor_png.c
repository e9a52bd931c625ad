/* floor_png.c - the least a PNG decode takes: the IDAT stream inflated whole by libdeflate, then
 * the rows unfiltered. 8-bit grey, grey+alpha, RGB and RGBA, not interlaced.
 * Usage: floor_png FILE.png...   prints "WIDTH HEIGHT SUM" for each (one process for a batch) */
#include <libdeflate.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static uint32_t be32(const uint8_t *p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

/* Returns whichever of left, above and upper left is nearest to a + b - c, ties going to a, then
   b. For a=10, b=20, c=12 the estimate is 18, the distances are 8, 2 and 6, and the result is 20. */
static int paeth(int a, int b, int c) {
    int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

static int decode(const char *name) {
    FILE *f = fopen(name, "rb");
    if (!f) return 1;
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    uint8_t *file = malloc((size_t)size);
    if (fread(file, 1, (size_t)size, f) != (size_t)size) return 1;
    fclose(f);
    uint8_t *z = malloc((size_t)size);
    size_t zn = 0;
    uint32_t w = 0, h = 0;
    int bpp = 0;
    for (long at = 8; at + 12 <= size;) {
        uint32_t n = be32(file + at);
        const uint8_t *type = file + at + 4, *data = file + at + 8;
        if (!memcmp(type, "IHDR", 4)) {
            /* Indexed by the colour type; a 0 marks types refused here, palette among them. The
               test below checks for values over 6 before it indexes. */
            static const int channels[7] = {1, 0, 3, 0, 2, 0, 4};
            w = be32(data), h = be32(data + 4);
            if (data[8] != 8 || data[12] != 0 || data[9] > 6 || !channels[data[9]]) return 3;
            bpp = channels[data[9]];
        } else if (!memcmp(type, "IDAT", 4)) {
            memcpy(z + zn, data, n), zn += n;
        }
        at += 12 + (long)n;
    }
    size_t stride = (size_t)w * (size_t)bpp, out = (stride + 1) * h;
    uint8_t *raw = malloc(out), *zero = calloc(stride, 1);
    /* The row above the first counts as all zeros, so the first row needs no special case. */
    const uint8_t *prev = zero;
    struct libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    /* Passing NULL for the actual size makes a stream that yields fewer than `out` bytes an error. */
    if (libdeflate_zlib_decompress(d, z, zn, raw, out, NULL) != LIBDEFLATE_SUCCESS) return 4;
    uint64_t sum = 0;
    for (uint32_t y = 0; y < h; ++y) {
        /* Skips the filter byte, which is then row[-1]. At stride 12, row 2 starts at 27 and its
           filter is at 26. */
        uint8_t *row = raw + y * (stride + 1) + 1;
        const int filter = row[-1];
        /* Works in place from left to right, because a, b and c must be bytes already unfiltered.
           Filter 0 matches no case and leaves the row as it is. */
        for (size_t x = 0; x < stride; ++x) {
            const int a = x >= (size_t)bpp ? row[x - bpp] : 0, b = prev[x], c = x >= (size_t)bpp ? prev[x - bpp] : 0;
            switch (filter) {
                case 1: row[x] = (uint8_t)(row[x] + a); break;
                case 2: row[x] = (uint8_t)(row[x] + b); break;
                /* The sum is taken in int, so it can reach 510 before halving without wrapping. */
                case 3: row[x] = (uint8_t)(row[x] + ((a + b) >> 1)); break;
                case 4: row[x] = (uint8_t)(row[x] + paeth(a, b, c)); break;
            }
        }
        for (size_t x = 0; x < stride; ++x) sum += row[x];
        prev = row;
    }
    printf("%u %u %llu\n", w, h, (unsigned long long)sum);
    libdeflate_free_decompressor(d);
    free(file), free(z), free(raw), free(zero);
    return 0;
}

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    for (int i = 1; i < argc; ++i) {
        /* The first file that fails stops the batch, and its code becomes the exit status. */
        const int failed = decode(argv[i]);
        if (failed) return failed;
    }
    return 0;
}
