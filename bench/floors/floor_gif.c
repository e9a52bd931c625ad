/* floor_gif.c - giflib's decode of a GIF's first frame, row by row, to palette indices.
 * Usage: floor_gif FILE.gif   prints "WIDTH HEIGHT SUM" */
#include <gif_lib.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    int error = 0;
    GifFileType *gif = DGifOpenFileName(argv[1], &error);
    if (!gif) return 1;
    GifRecordType record;
    uint64_t sum = 0;
    int done = 0;
    /* Records are read in file order until the first image has been decoded or the terminator is
       reached; a failed read also ends the loop, and the sum so far is printed. */
    while (!done && DGifGetRecordType(gif, &record) == GIF_OK) {
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) != GIF_OK) return 3;
            const int w = gif->Image.Width, h = gif->Image.Height;
            GifPixelType *row = malloc((size_t)w);
            for (int y = 0; y < h; ++y) {
                if (DGifGetLine(gif, row, w) != GIF_OK) return 4;
                /* One index in 16 is enough to make use of the decoded row at little cost. */
                for (int x = 0; x < w; x += 16) sum += row[x];
            }
            done = 1;
        } else if (record == EXTENSION_RECORD_TYPE) {
            int code;
            GifByteType *ext;
            if (DGifGetExtension(gif, &code, &ext) != GIF_OK) return 5;
            /* An extension's sub-blocks must be read up to the null one before the next record can
               be read. */
            while (ext && DGifGetExtensionNext(gif, &ext) == GIF_OK && ext) {
            }
        } else if (record == TERMINATE_RECORD_TYPE) {
            break;
        }
    }
    /* Prints the logical screen's size, which may differ from the frame's. */
    printf("%d %d %llu\n", gif->SWidth, gif->SHeight, (unsigned long long)sum);
    DGifCloseFile(gif, &error);
    return 0;
}
