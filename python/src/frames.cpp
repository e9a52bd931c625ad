#include "frames.h"

#include <string>
#include <vector>

#include "errors.h"

namespace py = pybind11;

namespace hgm::python {
namespace {

struct FramesWanted {
    bool all = false;
    int frame = 0;  // from 0
};

FramesWanted FramesWantedOf(const py::object& frames) {
    FramesWanted wanted;
    if (frames.is_none()) return wanted;
    if (py::isinstance<py::str>(frames)) {
        const auto text = frames.cast<std::string>();
        if (text == "first") return wanted;
        if (text == "all") {
            wanted.all = true;
            return wanted;
        }
    } else if (py::isinstance<py::int_>(frames) && !py::isinstance<py::bool_>(frames)) {
        const auto number = frames.cast<long long>();
        if (number >= 1 && number <= 1'000'000'000) {
            wanted.frame = static_cast<int>(number - 1);
            return wanted;
        }
    }
    throw py::value_error("frames is 'first', 'all' or a frame number from 1, not " +
                          py::repr(frames).cast<std::string>());
}

std::vector<PictureAnalysis> AnalyzeFrames(const py::object& picture, AnalysisOptions options,
                                           PictureName& name, const FramesWanted& wanted) {
    std::vector<PictureAnalysis> frames;
    if (!wanted.all) {
        options.limits.Frame = wanted.frame;
        frames.push_back(AnalyzePicture(picture, options, name));
        if (frames.back().facts.Frame != wanted.frame) {
            throw py::value_error(name.bytes + ": the picture has 1 frame, not a frame " +
                                  std::to_string(wanted.frame + 1));
        }
        return frames;
    }
    return AnalyzePictureFrames(picture, options, name);
}

}  // namespace

py::object PerFrame(const py::object& picture, const AnalysisOptions& options, PictureName& name,
                    const py::object& frames,
                    const std::function<py::dict(const PictureAnalysis&)>& recordOf, bool noted) {
    const FramesWanted wanted = FramesWantedOf(frames);
    const std::vector<PictureAnalysis> analyses = AnalyzeFrames(picture, options, name, wanted);
    py::list records;
    for (const PictureAnalysis& analysis : analyses) {
        WarnRepairs(name.bytes, analysis.warnings);
        py::dict record = recordOf(analysis);
        if (noted && (wanted.all || analysis.facts.Frames > 1)) {
            record["frames"] = analysis.facts.Frames;
            record["frame"] = analysis.facts.Frame + 1;
        }
        records.append(record);
    }
    if (wanted.all) return py::object(std::move(records));
    return records[0];
}

}  // namespace hgm::python
