/*
 * Runs an analysis or an info request over the frames a caller asks for and gives back one record
 * or a list. The `frames` argument is settled first, so a bad value is refused before the picture
 * is read. PerFrame moves its analyses into a capsule and hands that to the record maker, so that
 * arrays can refer to the counts in place; InfoFrames keeps no analysis and describes the source
 * anew for each frame. Frames count from 0 in here and from 1 in records and messages.
 */
#include "frames.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "errors.h"
#include "records.h"
#include "vcl/exception.h"

namespace py = pybind11;

namespace hgm::python {
namespace {

struct FramesWanted {
    bool all = false;
    int frame = 0;  // from 0
};

// None and "first" give frame 0, and the number 3 gives frame 2. Python's bool is a subclass of
// int, so it is shut out by name; otherwise True would mean frame 1. Other strings fall through to
// the refusal.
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

// The one frame asked for, as AnalyzePicture reads it.
PictureAnalysis AnalyzeFrame(const py::object& picture, const AnalysisOptions& options,
                             PictureName& name, int frame) {
    // The caller's options are const, so they are copied only when another frame has to be written
    // into them.
    std::optional<AnalysisOptions> chosen;
    if (options.limits.Frame != frame) {
        chosen = options;
        chosen->limits.Frame = frame;
    }
    PictureAnalysis analysis = AnalyzePicture(picture, chosen ? *chosen : options, name);
    // The facts say which frame was really read. If frame 3 was asked for (2 here) and they say 0,
    // the result is refused rather than passed off as frame 3.
    if (analysis.facts.Frame != frame) {
        throw py::value_error(name.bytes + ": the picture has 1 frame, not a frame " +
                              std::to_string(frame + 1));
    }
    return analysis;
}

}  // namespace

// Analyses held by a capsule, which frees them when the last record's array goes.
template <class Held>
py::capsule Holder(std::unique_ptr<Held> held) {
    // The unique_ptr keeps ownership until the capsule exists, so the analyses are freed if making
    // it throws; after the release only the capsule's destructor frees them.
    py::capsule owner(held.get(), [](void* p) { delete static_cast<Held*>(p); });
    held.release();
    return owner;
}

py::object PerFrame(const py::object& picture, const AnalysisOptions& options, PictureName& name,
                    const py::object& frames, const RecordOf& recordOf, bool noted) {
    const FramesWanted wanted = FramesWantedOf(frames);
    const auto recordWithFrames = [&](const PictureAnalysis& analysis, py::handle owner) {
        WarnRepairs(name.bytes, analysis.warnings);
        py::dict record = recordOf(analysis, owner);
        // A file of one frame gets these keys only under "all"; a file of several gets them for a
        // single frame too.
        if (noted && (wanted.all || analysis.facts.Frames > 1)) {
            record["frames"] = analysis.facts.Frames;
            record["frame"] = analysis.facts.Frame + 1;
        }
        return record;
    };
    if (!wanted.all) {
        // Made where it is held: not one of its counts is copied on the way.
        auto held = std::unique_ptr<PictureAnalysis>(
            new PictureAnalysis(AnalyzeFrame(picture, options, name, wanted.frame)));
        // Moving the unique_ptr moves the pointer and not the analysis, so this reference stays
        // good for as long as `owner` lives.
        const PictureAnalysis& analysis = *held;
        const py::capsule owner = Holder(std::move(held));
        return recordWithFrames(analysis, owner);
    }
    auto held = std::make_unique<std::vector<PictureAnalysis>>(
        AnalyzePictureFrames(picture, options, name));
    const std::vector<PictureAnalysis>& analyses = *held;
    // One capsule holds the whole vector, so a single array that refers to it keeps the analyses
    // of all the frames in memory.
    const py::capsule owner = Holder(std::move(held));
    py::list records;
    for (const PictureAnalysis& analysis : analyses) {
        records.append(recordWithFrames(analysis, owner));
    }
    return py::object(std::move(records));
}

py::object InfoFrames(const py::object& picture, std::uint64_t maxPixels, bool palette,
                      const py::object& frames, PictureName& name) {
    const FramesWanted wanted = FramesWantedOf(frames);
    const auto describe = [&](int frame) {
        vcl::TImageLimits limits{maxPixels};
        limits.Frame = frame;
        const PictureInfo info = DescribeSource(picture, limits, name);
        if (info.facts.Frame != frame) {
            throw py::value_error(name.bytes + ": the picture has 1 frame, not a frame " +
                                  std::to_string(frame + 1));
        }
        WarnRepairs(name.bytes, info.warnings);
        py::dict record = InfoRecord(name.bytes, info, palette);
        // Unlike PerFrame, this depends on the argument alone: even "first" on a file of one frame
        // gets the key.
        if (!frames.is_none()) record["frame"] = info.facts.Frame + 1;
        return std::make_pair(record, info.facts);
    };
    if (!wanted.all) return describe(wanted.frame).first;
    auto [first, facts] = describe(0);
    py::list records;
    records.append(first);
    // The product is held at UINT64_MAX where it would wrap round to a small limit.
    const std::uint64_t most =
        maxPixels > UINT64_MAX / kFramesWorkFactor ? UINT64_MAX : maxPixels * kFramesWorkFactor;
    const auto pixels =
        static_cast<std::uint64_t>(facts.Width) * static_cast<std::uint64_t>(facts.Height);
    const auto count = static_cast<std::uint64_t>(std::max(facts.Frames, 1));
    // Dividing avoids an overflow in count * pixels. With `most` 1000 and frames of 300 pixels the
    // quotient is 3, so 3 frames (900) pass and 4 (1200) are refused. The test for zero guards the
    // division.
    if (pixels != 0 && count > most / pixels) {
        vcl::EInvalidGraphic refusal(
            "the file's " + std::to_string(facts.Frames) + " frames of " +
                std::to_string(facts.Width) + "x" + std::to_string(facts.Height) +
                " pixels come to more than " + std::to_string(kFramesWorkFactor) +
                " times the pixel limit (" + std::to_string(maxPixels) + ") in all",
            vcl::TFailureKind::OverLimit);
        refusal.SetFileName(name.bytes);
        throw refusal;
    }
    // Starts at 1 because frame 0 was described above, for its size and the frame count, and is
    // already in the list.
    for (int frame = 1; frame < facts.Frames; ++frame) records.append(describe(frame).first);
    return py::object(std::move(records));
}

}  // namespace hgm::python
