// decode_dump FILE: decodes FILE with the toolkit's readers and writes the picture to standard
// output as a binary PPM of its 24-bit colours (alpha dropped, palette resolved), with the file's
// facts as a comment line, so that a test in another language can compare it with what other
// programs decode. A refusal prints the reason and exits 1.
#include <cstdio>
#include <exception>
#include <string>

#include "vcl/bitmap.h"
#include "vcl/picture_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: decode_dump FILE\n", stderr);
        return 2;
    }
    try {
        vcl::TBitmap bitmap;
        const vcl::TPictureReport report = vcl::LoadPictureFromFile(argv[1], bitmap);
        bitmap.SetPixelFormat(vcl::pf24bit);
        const vcl::TPictureFacts& f = report.Facts;
        std::printf(
            "P6\n# format=%s color_type=%s bits=%d alpha=%d frames=%d warnings=%zu\n%d %d\n255\n",
            vcl::PictureFormatName(f.Format), vcl::ColorTypeName(f.ColorType), f.BitsPerSample,
            f.Alpha ? 1 : 0, f.Frames, report.Warnings.size(), bitmap.Width(), bitmap.Height());
        std::string row;
        for (int y = 0; y < bitmap.Height(); ++y) {
            const std::uint8_t* bgr = bitmap.ScanLine(y);
            row.resize(static_cast<std::size_t>(bitmap.Width()) * 3);
            for (std::size_t x = 0; x < row.size(); x += 3) {
                row[x] = static_cast<char>(bgr[x + 2]);
                row[x + 1] = static_cast<char>(bgr[x + 1]);
                row[x + 2] = static_cast<char>(bgr[x]);
            }
            std::fwrite(row.data(), 1, row.size(), stdout);
        }
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
