#pragma once
// RunReport: the report over a batch of images. Each image is loaded once, then its histogram,
// description and colour count run as three tasks on the pool, each on its own copy of the
// bitmap; when the last of the three finishes, the image's files are written. The page is
// written last. Returns the exit status (1 when any image or output failed).
#include <cstdint>
#include <string>
#include <vector>

#include "vcl/image_limits.h"

namespace hgm::cli {

struct TReportOptions {
    std::string Folder;
    vcl::TImageLimits Limits;
    unsigned Jobs = 1;
    std::uint64_t MemoryBudget = std::uint64_t{1} << 30;  // bytes the pictures may hold at once
};

int RunReport(const std::vector<std::string>& files, const TReportOptions& options);

// The path of the page RunReport writes for these options.
std::string ReportPagePath(const TReportOptions& options);

}  // namespace hgm::cli
