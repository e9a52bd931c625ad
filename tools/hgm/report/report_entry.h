#pragma once
// ReportEntry: everything the report knows about one image once its analyses have run.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/analyses.h"
#include "hgm/top_colors.h"
#include "records/info_record.h"

namespace hgm::cli {

struct ReportEntry {
    std::string file;    // as given on the command line
    std::string folder;  // the image's folder inside the report folder (a single safe name)
    std::string error;   // "FILE: reason" when any step failed; the fields below are then unset
    std::string reason;  // the failure without the file name, for the records' "error"
    int width = 0;
    int height = 0;
    HistogramOutcome histogram;           // charts as PNG
    InfoFacts info;                       // the file's facts and the four texts, the sheet as PNG
    TopColors colors;                     // the distinct count and the ten most frequent colours
    std::vector<std::uint8_t> thumbnail;  // PNG, written as thumb.png into its folder

    bool Ok() const noexcept { return error.empty(); }
};

// The thumbnail's longest side, in pixels.
inline constexpr int kThumbnailSide = 96;

}  // namespace hgm::cli
