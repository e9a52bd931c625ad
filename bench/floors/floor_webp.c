/* floor_webp.c - libwebp's decode of a WebP (lossy or lossless) to BGR in one buffer (on huge
 * pages where the system grants them).
 * Usage: floor_webp FILE.webp   prints "WIDTH HEIGHT SUM" */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <webp/decode.h>

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    FILE *f = fopen(argv[1], "rb");
    if (!f) return 1;
    fseek(f, 0, SEEK_END);
    const long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    uint8_t *data = malloc((size_t)size);
    if (fread(data, 1, (size_t)size, f) != (size_t)size) return 1;
    fclose(f);
    int w = 0, h = 0;
    if (!WebPGetInfo(data, (size_t)size, &w, &h)) return 3;
    const size_t stride = (size_t)w * 3;
    /* On huge pages where the system grants them: the output is written once, and faulting it
     * in 4 KiB at a time costs more than a fifth of the decode. */
    const size_t huge = (size_t)2 << 20;
    const size_t bytes = (stride * (size_t)h + huge - 1) / huge * huge;
    uint8_t *pixels = NULL;
    if (posix_memalign((void **)&pixels, huge, bytes) != 0) return 4;
#ifdef MADV_HUGEPAGE
    madvise(pixels, bytes, MADV_HUGEPAGE);
#endif
    if (!WebPDecodeBGRInto(data, (size_t)size, pixels, stride * (size_t)h, (int)stride)) return 4;
    uint64_t sum = 0;
    for (size_t i = 0; i < stride * (size_t)h; i += 64) sum += pixels[i];
    printf("%d %d %llu\n", w, h, (unsigned long long)sum);
    return 0;
}
