#pragma once
// frames=: which frames of a file of several (pages, animation frames) an analysis reads, as the
// tool's --frames: None or "first" the first, "all" every one (a list of records, in order), or
// N from 1 that one. The records of a file of several frames, and each of "all", say "frames"
// (in the file) and "frame" (the one read, from 1).
#include <pybind11/pybind11.h>

#include <functional>

#include "hgm/picture_analysis.h"
#include "hgm/picture_info.h"
#include "picture_source.h"

namespace hgm::python {

// The record `recordOf` makes of each frame asked for: a dict, or a list of them for "all";
// `noted` false leaves out "frames" and "frame" (a record keyed by channel alone). The analyses
// are held by `owner`, a Python object, for as long as something refers to it: a record's
// arrays may be views of their counts (see CountArray).
using RecordOf =
    std::function<pybind11::dict(const PictureAnalysis& analysis, pybind11::handle owner)>;
pybind11::object PerFrame(const pybind11::object& picture, const AnalysisOptions& options,
                          PictureName& name, const pybind11::object& frames,
                          const RecordOf& recordOf, bool noted = true);

// The info record of each frame asked for (a dict, or a list of them for "all"), as `hgm info
// --frames` gives them: with frames given, each says "frame". "all" is refused, as the analyses
// are, when the frames would come to more than kFramesWorkFactor times the pixel limit.
pybind11::object InfoFrames(const pybind11::object& picture, std::uint64_t maxPixels, bool palette,
                            const pybind11::object& frames, PictureName& name);

}  // namespace hgm::python
