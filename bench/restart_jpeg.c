/* restart_jpeg.c - writes a binary PPM (P6, maxval 255) as a JPEG with restart markers, through
 * libjpeg's own writer: restart_jpeg IN.ppm OUT.jpg QUALITY INTERVAL, INTERVAL in MCUs (a
 * negative one is in MCU rows), 4:2:0 unless a fifth argument "444" asks for full chroma. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: restart_jpeg IN.ppm OUT.jpg QUALITY INTERVAL [444]\n");
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    int width = 0, height = 0, maxval = 0;
    if (in == NULL || fscanf(in, "P6 %d %d %d", &width, &height, &maxval) != 3 || maxval != 255 ||
        fgetc(in) == EOF) {
        fprintf(stderr, "%s: not a binary PPM of 8-bit samples\n", argv[1]);
        return 1;
    }
    FILE* out = fopen(argv[2], "wb");
    if (out == NULL) {
        perror(argv[2]);
        return 1;
    }
    struct jpeg_compress_struct info;
    struct jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = (JDIMENSION)width;
    info.image_height = (JDIMENSION)height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, atoi(argv[3]), TRUE);
    const int interval = atoi(argv[4]);
    if (interval < 0) {
        info.restart_in_rows = -interval;
    } else {
        info.restart_interval = (unsigned)interval;
    }
    if (argc > 5 && strcmp(argv[5], "444") == 0) {
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    JSAMPLE* row = malloc((size_t)width * 3);
    while (info.next_scanline < info.image_height) {
        if (fread(row, 3, (size_t)width, in) != (size_t)width) {
            fprintf(stderr, "%s: ends early\n", argv[1]);
            return 1;
        }
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    free(row);
    fclose(in);
    return fclose(out) == 0 ? 0 : 1;
}
