#pragma once
// TReportEntry: everything the report knows about one image once its analyses have run.
#include <cstdint>
#include <string>

#include "analysis/analyses.h"

namespace hgm::cli {

struct TReportEntry {
    std::string File;    // as given on the command line
    std::string Folder;  // the image's folder inside the report folder (a single safe name)
    std::string Error;   // "FILE: reason" when any step failed; the fields below are then unset
    int Width = 0;
    int Height = 0;
    THistogramOutcome Histogram;  // charts as PNG
    TInfoOutcome Info;            // sheet as PNG
    std::int32_t Colors = 0;

    bool Ok() const noexcept { return Error.empty(); }
};

}  // namespace hgm::cli
