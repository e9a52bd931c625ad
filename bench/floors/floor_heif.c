/* floor_heif.c - libheif's decode of a HEIF's or AVIF's primary picture with its default decoder
 * (dav1d for AV1 where it has it, libde265 for HEVC), to interleaved RGB.
 * Usage: floor_heif FILE   prints "WIDTH HEIGHT SUM" */
#include <libheif/heif.h>
#include <stdint.h>
#include <stdio.h>

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    struct heif_context *ctx = heif_context_alloc();
    if (heif_context_read_from_file(ctx, argv[1], NULL).code != heif_error_Ok) return 1;
    struct heif_image_handle *handle;
    if (heif_context_get_primary_image_handle(ctx, &handle).code != heif_error_Ok) return 3;
    struct heif_image *image;
    if (heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, NULL)
            .code != heif_error_Ok)
        return 4;
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(image, heif_channel_interleaved);
    const int h = heif_image_get_height(image, heif_channel_interleaved);
    uint64_t sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; x += 64) sum += plane[(size_t)y * (size_t)stride + (size_t)x];
    printf("%d %d %llu\n", w, h, (unsigned long long)sum);
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(ctx);
    return 0;
}
