#pragma once
// RunReport: the report over a batch of images. Each image is decoded once, in bands that give
// its counts, colours and thumbnails as they pass, never held whole (a picture whose pixels are
// not all opaque is read once more for its thumbnail over a checkerboard); its files are written
// as soon as they are known, and its records printed in argument order. The page is written
// last.
// Returns the exit status (1 when any image or output failed).
#include <string>
#include <vector>

#include "cli/frames_option.h"
#include "cli/output_mode.h"
#include "cli/picture_io.h"
#include "hgm/alpha_share.h"

namespace hgm::cli {

// How each image is read, where the report goes and how the batch runs.
struct ReportOptions : ReadSettings {
    std::string folder;
    unsigned jobs = 1;
    OutputMode mode = OutputMode::Text;
    AlphaMode alpha = AlphaMode::Ignore;  // --alpha, as histogram and colors take it
    FramesChoice frames;                  // --frames: with all, an entry per frame
    int depth = 8;  // --depth: 16 gives the histogram records the stored levels
};

int RunReport(const std::vector<std::string>& files, const ReportOptions& options);

// The path of the page RunReport writes for these options.
std::string ReportPagePath(const ReportOptions& options);

}  // namespace hgm::cli
