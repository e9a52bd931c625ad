// hgm._hgm: the plain analysis API for Python. The package hgm re-exports these functions; see
// its docstrings for the whole picture.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "errors.h"
#include "frames.h"
#include "hgm/picture_analysis.h"
#include "hgm/picture_info.h"
#include "picture_source.h"
#include "questions.h"
#include "records.h"
#include "text.h"
#include "vcl/bitmap.h"
#include "vcl/pixel_format.h"

namespace py = pybind11;

namespace hgm::python {
namespace {

const std::uint64_t kDefaultMaxPixels = vcl::TImageLimits{}.MaxPixels;

PictureName NameOf(const py::object& name) {
    return {name.is_none() ? std::string() : PathBytes(name)};
}

AnalysisOptions Options(std::uint64_t maxPixels) {
    AnalysisOptions options;
    options.limits.MaxPixels = maxPixels;
    return options;
}

py::object Histogram(const py::object& picture, const py::object& name, std::uint64_t maxPixels,
                     const py::object& frames) {
    PictureName named = NameOf(name);
    return PerFrame(picture, Options(maxPixels), named, frames,
                    [&named](const PictureAnalysis& a) { return HistogramRecord(named.bytes, a); });
}

py::object Stats(const py::object& picture, const py::object& name, std::uint64_t maxPixels,
                 const py::object& frames) {
    PictureName named = NameOf(name);
    return PerFrame(
        picture, Options(maxPixels), named, frames,
        [](const PictureAnalysis& a) { return StatsRecord(a); }, false);
}

py::object Colors(const py::object& picture, const py::object& name, std::uint64_t maxPixels,
                  const py::object& frames) {
    AnalysisOptions options = Options(maxPixels);
    options.counts = false;
    options.distinct = true;
    PictureName named = NameOf(name);
    return PerFrame(picture, options, named, frames, [&named](const PictureAnalysis& a) {
        return ColorsRecord(named.bytes, a, false);
    });
}

py::object Top(const py::object& picture, std::size_t n, const py::object& name,
               std::uint64_t maxPixels, const py::object& frames) {
    AnalysisOptions options = Options(maxPixels);
    options.counts = false;
    options.distinct = true;
    options.topColors = n;
    PictureName named = NameOf(name);
    return PerFrame(picture, options, named, frames, [&named](const PictureAnalysis& a) {
        return ColorsRecord(named.bytes, a, true);
    });
}

py::dict Info(const py::object& picture, bool palette, const py::object& name,
              std::uint64_t maxPixels) {
    PictureName named = NameOf(name);
    const PictureInfo info = DescribeSource(picture, {maxPixels}, named);
    WarnRepairs(named.bytes, info.warnings);
    return InfoRecord(named.bytes, info, palette);
}

// The decoded picture as the analyses see it: 24 bits, rows top first, R, G, B.
py::tuple Load(const py::object& picture, const py::object& name, std::uint64_t maxPixels) {
    PictureName named = NameOf(name);
    vcl::TBitmap bitmap;
    const vcl::TPictureReport report = DecodePicture(picture, {maxPixels}, bitmap, named);
    WarnRepairs(named.bytes, report.Warnings);
    {
        py::gil_scoped_release released;
        bitmap.SetPixelFormat(vcl::pf24bit);
    }
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    py::array_t<std::uint8_t> pixels({py::ssize_t{height}, py::ssize_t{width}, py::ssize_t{3}});
    std::uint8_t* out = pixels.mutable_data();
    {
        py::gil_scoped_release released;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* in = bitmap.ScanLine(y);
            for (int x = 0; x < width; ++x, in += 3, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        }
    }
    return py::make_tuple(pixels, FactsRecord(named.bytes, report.Facts));
}

}  // namespace
}  // namespace hgm::python

PYBIND11_MODULE(_hgm, module) {
    using namespace hgm::python;
    module.doc() =
        "The colour analyses of HGM: level counts, statistics, distinct and top colours.";
    module.attr("__version__") = HGM_VERSION;
    module.attr("DEFAULT_MAX_PIXELS") = kDefaultMaxPixels;
    RegisterErrors(module);
    RegisterQuestions(module);
    const auto picture = py::arg("picture");
    const auto name = py::arg("name") = py::none();
    const auto maxPixels = py::arg("max_pixels") = kDefaultMaxPixels;
    // None or "first", "all" (a list of records, one per frame) or a frame number from 1.
    const auto frames = py::arg("frames") = py::none();
    module.def("histogram", &Histogram, picture, py::kw_only(), name, maxPixels, frames,
               "The record of `hgm histogram --json`: file, width, height, pixels, the counts "
               "red, green, blue and bright (numpy uint64[256] each) and their stats.");
    module.def("stats", &Stats, picture, py::kw_only(), name, maxPixels, frames,
               "The statistics of the four channels: {channel: {min, max, mean, stddev, median, "
               "p1, p5, p25, p75, p95, p99, entropy, peak, peak_level}}.");
    module.def("colors", &Colors, picture, py::kw_only(), name, maxPixels, frames,
               "The record of `hgm colors --json`: file and the number of distinct colours.");
    module.def("top_colors", &Top, picture, py::arg("n"), py::kw_only(), name, maxPixels, frames,
               "The record of `hgm colors --top N --json`: file, colors and the n most frequent "
               "colours as [{color, count, share}], by count, ties by the lower colour.");
    module.def("info", &Info, picture, py::kw_only(), py::arg("palette") = false, name, maxPixels,
               "The record of `hgm info --json` (with palette=True, of `--palette`) for a path "
               "or the bytes of a file: what the file holds and GetBMPInfo's four texts.");
    module.def("load", &Load, picture, py::kw_only(), name, maxPixels,
               "(pixels, facts): the decoded picture as the analyses see it, a numpy uint8 "
               "array HxWx3 (R, G, B), and what the file holds.");
}
