// Analyses a picture it writes itself, through the installed headers and libraries: the plain
// API on pixels and on the file, and the toolkit's picture files. Prints what it found and exits
// 0 only when every number is the one expected.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hgm/picture_analysis.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/picture_file.h"

#ifndef HGM_FULL_EDITION
#error "the edition comes with the library's target"
#endif
// Stops the build, before anything runs, when the edition defined by the library's target differs
// from the one this build expects.
static_assert(HGM_FULL_EDITION == EXPECTED_FULL_EDITION, "the edition of the target linked");

namespace {

// Failed checks are counted rather than ending the run, so one run reports them all; main turns
// the total into the exit code.
int failures = 0;

void Expect(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "consumer: not as expected: %s\n", what);
        ++failures;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: consumer FOLDER\n");
        return 2;
    }
    // 3x2 pixels, R G B: two red, one green, three grey 128.
    const unsigned char pixels[] = {255, 0,   0,   255, 0,   0,   0,   255, 0,
                                    128, 128, 128, 128, 128, 128, 128, 128, 128};
    hgm::PixelView view;
    view.data = pixels;
    view.width = 3;
    view.height = 2;
    view.stride = 9;
    hgm::AnalysisOptions options;
    // One fewer than the three colours present, so green must be missing from the list while
    // distinct still counts it.
    options.topColors = 2;
    const hgm::PictureAnalysis fromPixels = hgm::AnalyzePixels(view, options);
    Expect(fromPixels.pixels == 6 && fromPixels.counts[0][255] == 2, "red counts");
    // The fourth channel is (R + G + B) / 3: a red or green pixel gives 255 / 3 = 85, three pixels
    // in all, and grey gives 128.
    Expect(fromPixels.counts[3][85] == 3 && fromPixels.counts[3][128] == 3, "bright counts");
    Expect(fromPixels.distinct == 3, "distinct colours");
    Expect(fromPixels.top.size() == 2 && fromPixels.top[0].color == 0x808080 &&
               fromPixels.top[0].count == 3 && fromPixels.top[1].color == 0xFF0000,
           "top colours");
    // The green samples in order are 0, 0, 128, 128, 128, 255, so both middle ones are 128.
    Expect(fromPixels.stats[1].max == 255 && fromPixels.stats[1].median == 128, "green stats");

    vcl::TBitmap bitmap;
    bitmap.SetPixelFormat(vcl::pf24bit);
    bitmap.SetSize(3, 2);
    for (int y = 0; y < 2; ++y) {
        unsigned char* row = bitmap.ScanLine(y);
        for (int x = 0; x < 3; ++x) {
            const unsigned char* rgb = pixels + y * 9 + x * 3;
            // The 24-bit rows store blue first, so the R G B samples are written in reverse;
            // copied straight, red and blue would change places in the file.
            row[x * 3] = rgb[2];
            row[x * 3 + 1] = rgb[1];
            row[x * 3 + 2] = rgb[0];
        }
    }
    const std::string path = std::string(argv[1]) + "/consumer.png";
    vcl::SavePictureToFile(bitmap, path, vcl::TPictureFormat::Png);
    // PNG is lossless, so the analysis read back must match the one made from memory exactly.
    const hgm::PictureAnalysis fromFile = hgm::AnalyzeFile(path, options);
    Expect(fromFile.counts == fromPixels.counts && fromFile.top == fromPixels.top,
           "the file's analysis is the pixels'");
    Expect(fromFile.facts.Format == vcl::TPictureFormat::Png, "the file's format");

    try {
        // The call has to throw, which skips the Expect(false) below it; returning normally is
        // what counts as a failure.
        hgm::AnalyzeFile(std::string(argv[1]) + "/missing.png");
        Expect(false, "a missing file raises");
    } catch (const vcl::Exception& e) {
        Expect(e.FileName().has_value(), "the failure names the file");
        std::printf("failure: %s\n", e.what());
    }
    // With the picture above this reports 6 pixels, 3 colours and top #808080 x3.
    std::printf("edition %d: %llu pixels, %d colours, top #%06X x%llu\n", HGM_FULL_EDITION,
                static_cast<unsigned long long>(fromFile.pixels), *fromFile.distinct,
                fromFile.top[0].color, static_cast<unsigned long long>(fromFile.top[0].count));
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
