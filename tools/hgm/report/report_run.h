#pragma once
// RunReport: the report over a batch of images. Each image is decoded once, in bands that give
// its counts, colours and thumbnails as they pass, never held whole; its files are written as
// soon as they are known, and its record printed in argument order. The page is written last.
// Returns the exit status (1 when any image or output failed).
#include <string>
#include <vector>

#include "cli/output_mode.h"
#include "cli/picture_io.h"

namespace hgm::cli {

// How each image is read, where the report goes and how the batch runs.
struct ReportOptions : ReadSettings {
    std::string folder;
    unsigned jobs = 1;
    OutputMode mode = OutputMode::Text;
};

int RunReport(const std::vector<std::string>& files, const ReportOptions& options);

// The path of the page RunReport writes for these options.
std::string ReportPagePath(const ReportOptions& options);

}  // namespace hgm::cli
