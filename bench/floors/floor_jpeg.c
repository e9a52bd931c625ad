/* floor_jpeg.c - libjpeg-turbo's decode of a JPEG to BGR rows, a band at a time.
 * Usage: floor_jpeg FILE.jpg   prints "WIDTH HEIGHT SUM" */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <jpeglib.h>

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    FILE *f = fopen(argv[1], "rb");
    if (!f) return 1;
    struct jpeg_decompress_struct cinfo;
    struct jpeg_error_mgr err;
    /* The standard error manager ends the process on a fatal error, so the calls below need no
       result checks. */
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    /* Belongs between these two calls: jpeg_read_header sets the default output colour space, and
       jpeg_start_decompress fixes the choice. */
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    const size_t stride = (size_t)cinfo.output_width * 3;
    enum { kRows = 16 };
    uint8_t *band = malloc(stride * kRows);
    JSAMPROW rows[kRows];
    for (int i = 0; i < kRows; ++i) rows[i] = band + stride * (size_t)i;
    uint64_t sum = 0;
    while (cinfo.output_scanline < cinfo.output_height) {
        /* May return fewer than 16 rows. The row pointers lie back to back in `band`, so the rows
           received can be summed as one stretch. */
        const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, kRows);
        for (size_t i = 0; i < stride * got; i += 64) sum += band[i];
    }
    jpeg_finish_decompress(&cinfo);
    printf("%u %u %llu\n", cinfo.output_width, cinfo.output_height, (unsigned long long)sum);
    jpeg_destroy_decompress(&cinfo);
    fclose(f);
    return 0;
}
