// hgm._hgm: the plain analysis API for Python. The package hgm re-exports these functions; see
// its docstrings for the whole picture.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// Read from a default-constructed TImageLimits, so the Python default follows the toolkit's.
const std::uint64_t kDefaultMaxPixels = vcl::TImageLimits{}.MaxPixels;

PictureName NameOf(const py::object& name) {
    return {name.is_none() ? std::string() : PathBytes(name)};
}

// secondThread false: the caller analyses several pictures at once (a batch's worker), so a
// second thread per picture would only add its start-up to each.
AnalysisOptions Options(std::uint64_t maxPixels, bool secondThread,
                        const std::string& alpha = "ignore") {
    AnalysisOptions options;
    options.limits.MaxPixels = maxPixels;
    options.secondThread = secondThread;
    options.alpha = AlphaModeOf(alpha);
    return options;
}

// For callers that offer no choice of frame. PerFrame issues the warnings itself, so an analysis
// that goes through it must not come through here as well, or each warning would appear twice.
PictureAnalysis Run(const py::object& picture, const AnalysisOptions& options, PictureName& name) {
    PictureAnalysis analysis = AnalyzePicture(picture, options, name);
    WarnRepairs(name.bytes, analysis.warnings);
    return analysis;
}

py::object Histogram(const py::object& picture, const py::object& name, std::uint64_t maxPixels,
                     bool secondThread, const std::string& alpha, const py::object& frames,
                     int depth) {
    PictureName named = NameOf(name);
    AnalysisOptions options = Options(maxPixels, secondThread, alpha);
    options.depth = DepthOf(depth);
    // The lambda may hold `named` by reference because PerFrame makes its records before it
    // returns. The owner is passed on so that the record's arrays can keep the analysis alive.
    return PerFrame(picture, options, named, frames,
                    [&named](const PictureAnalysis& a, py::handle owner) {
                        return HistogramRecord(named.bytes, a, owner);
                    });
}

// The histogram record with the number of distinct colours, from one pass over the picture: a
// data frame's row (hgm.dask.frame).
py::dict Summary(const py::object& picture, const py::object& name, std::uint64_t maxPixels,
                 bool secondThread) {
    AnalysisOptions options = Options(maxPixels, secondThread);
    options.distinct = true;
    PictureName named = NameOf(name);
    const PictureAnalysis analysis = Run(picture, options, named);
    // No owner is passed here: `analysis` is a local that ends with this call, so the record must
    // not refer to its counts.
    py::dict record = HistogramRecord(named.bytes, analysis);
    record["colors"] = analysis.distinct.value_or(0);
    return record;
}

py::object Stats(const py::object& picture, const py::object& name, std::uint64_t maxPixels,
                 bool secondThread, const py::object& frames) {
    PictureName named = NameOf(name);
    return PerFrame(
        picture, Options(maxPixels, secondThread), named, frames,
        [](const PictureAnalysis& a, py::handle) { return StatsRecord(a); }, false);
}

py::object Colors(const py::object& picture, const py::object& name, std::uint64_t maxPixels,
                  bool secondThread, const std::string& alpha, const py::object& frames,
                  int depth) {
    AnalysisOptions options = Options(maxPixels, secondThread, alpha);
    options.depth = DepthOf(depth);
    // The level counts are switched off because the record needs only the distinct colours; the
    // owner is ignored below for the same reason, as no count array is handed out.
    options.counts = false;
    options.distinct = true;
    PictureName named = NameOf(name);
    return PerFrame(picture, options, named, frames,
                    [&named, &options](const PictureAnalysis& a, py::handle) {
                        return ColorsRecord(named.bytes, a, false, options.alpha);
                    });
}

py::object Top(const py::object& picture, std::size_t n, const py::object& name,
               std::uint64_t maxPixels, bool secondThread, const std::string& alpha,
               const py::object& frames) {
    AnalysisOptions options = Options(maxPixels, secondThread, alpha);
    options.counts = false;
    options.distinct = true;
    options.topColors = n;
    PictureName named = NameOf(name);
    return PerFrame(picture, options, named, frames,
                    [&named, &options](const PictureAnalysis& a, py::handle) {
                        return ColorsRecord(named.bytes, a, true, options.alpha);
                    });
}

// histogram() is the call made most often on small pictures, where taking its keyword arguments
// the general way cost more than counting 4096 pixels: it reads them from the vector call as
// they come, names compared as pointers first (the interpreter interns a call's names).
struct HistogramKeywords {
    PyObject* name = PyUnicode_InternFromString("name");
    PyObject* maxPixels = PyUnicode_InternFromString("max_pixels");
    PyObject* secondThread = PyUnicode_InternFromString("second_thread");
    PyObject* alpha = PyUnicode_InternFromString("alpha");
    PyObject* frames = PyUnicode_InternFromString("frames");
    PyObject* depth = PyUnicode_InternFromString("depth");
};

// The comparison by content is for a name built at run time, which can be equal to ours and yet be
// another object. Both arguments must be str, which the interpreter ensures for keyword names.
bool IsKeyword(PyObject* given, PyObject* wanted) {
    return given == wanted || PyUnicode_Compare(given, wanted) == 0;
}

[[noreturn]] void RefuseArgument(const std::string& reason) {
    throw py::type_error("histogram(): " + reason);
}

// The vector call puts the keyword values straight after the positional ones, in the order of the
// names. For histogram(p, alpha="ignore", depth=16) count is 1, args[1] is the alpha and args[2]
// the depth. No C++ exception may cross into the interpreter, so each failure is turned into a
// pending Python exception and a null result.
PyObject* HistogramCall(PyObject* /*module*/, PyObject* const* args, Py_ssize_t count,
                        PyObject* keywords) noexcept {
    try {
        // Made once, never freed: no str may outlive the interpreter in a destructor.
        static const HistogramKeywords* const known = new HistogramKeywords();
        if (count != 1) RefuseArgument("takes one picture, and the rest by keyword");
        py::object name = py::none();
        py::object frames = py::none();
        // These defaults repeat those of the py::arg objects in the module's definition and those
        // in the docstring there; a change to one has to be made in all three.
        std::uint64_t maxPixels = kDefaultMaxPixels;
        bool secondThread = true;
        std::string alpha = "ignore";
        int depth = 8;
        // `keywords` is null when the call has no keyword arguments.
        const Py_ssize_t given = keywords == nullptr ? 0 : PyTuple_GET_SIZE(keywords);
        for (Py_ssize_t i = 0; i < given; ++i) {
            PyObject* const key = PyTuple_GET_ITEM(keywords, i);
            PyObject* const value = args[count + i];
            if (IsKeyword(key, known->name)) {
                // The call only lends its arguments, so a reference is taken for as long as the
                // object is used here.
                name = py::reinterpret_borrow<py::object>(value);
            } else if (IsKeyword(key, known->frames)) {
                frames = py::reinterpret_borrow<py::object>(value);
            } else if (IsKeyword(key, known->maxPixels)) {
                // bool passes PyLong_Check as a subclass of int; without the second test True
                // would be a limit of one pixel.
                if (!PyLong_Check(value) || PyBool_Check(value)) {
                    RefuseArgument("max_pixels is a whole number, not " +
                                   std::string(Py_TYPE(value)->tp_name));
                }
                // A failed conversion returns 2**64 - 1, which is also a valid limit, so only the
                // error indicator tells them apart. Negative and larger numbers set it; it is
                // cleared because RefuseArgument raises its own TypeError.
                maxPixels = PyLong_AsUnsignedLongLong(value);
                if (PyErr_Occurred() != nullptr) {
                    PyErr_Clear();
                    RefuseArgument("max_pixels is from 0 to 2**64 - 1");
                }
            } else if (IsKeyword(key, known->secondThread)) {
                // Takes the truth of any object, as `if` does. An object's own __bool__ may raise,
                // and that exception is then passed on.
                const int truth = PyObject_IsTrue(value);
                if (truth < 0) throw py::error_already_set();
                secondThread = truth != 0;
            } else if (IsKeyword(key, known->alpha)) {
                if (!PyUnicode_Check(value)) {
                    RefuseArgument("alpha is a str, not " + std::string(Py_TYPE(value)->tp_name));
                }
                // The length is kept so that a zero character inside the text does not end it:
                // "ignore\0x" would otherwise be read as "ignore".
                Py_ssize_t size = 0;
                const char* text = PyUnicode_AsUTF8AndSize(value, &size);
                if (text == nullptr) throw py::error_already_set();
                alpha.assign(text, static_cast<std::size_t>(size));
            } else if (IsKeyword(key, known->depth)) {
                if (!PyLong_Check(value) || PyBool_Check(value)) {
                    RefuseArgument("depth is 8 or 16, not " + std::string(Py_TYPE(value)->tp_name));
                }
                int overflow = 0;
                // The value is clamped rather than cast, since a plain cast to int would turn
                // 2**32 + 8 into 8 and accept it. Clamped, it becomes the largest int; a number
                // too big even for long long becomes -1.
                const long long wanted = PyLong_AsLongLongAndOverflow(value, &overflow);
                // DepthOf refuses every other value, naming it, as for the other functions.
                depth = overflow != 0 ? -1
                                      : static_cast<int>(std::clamp<long long>(
                                            wanted, std::numeric_limits<int>::min(),
                                            std::numeric_limits<int>::max()));
            } else {
                RefuseArgument("no keyword argument '" + py::str(key).cast<std::string>() + "'");
            }
        }
        // release() gives up the object's reference without dropping it, so the interpreter
        // receives the new reference it expects to own.
        return Histogram(py::reinterpret_borrow<py::object>(args[0]), name, maxPixels, secondThread,
                         alpha, frames, depth)
            .release()
            .ptr();
    } catch (py::error_already_set& e) {
        // This is already a Python exception, so it becomes pending again as it is, without going
        // through the translators.
        e.restore();
    } catch (...) {
        // The module's own translators first (the toolkit's failures), then pybind11's.
        if (!py::detail::apply_exception_translators(
                py::detail::get_local_internals().registered_exception_translators) &&
            !py::detail::apply_exception_translators(
                py::detail::get_internals().registered_exception_translators)) {
            PyErr_SetString(PyExc_SystemError, "histogram(): a failure of no known kind");
        }
    }
    return nullptr;
}

py::object Info(const py::object& picture, bool palette, const py::object& name,
                std::uint64_t maxPixels, const py::object& frames) {
    PictureName named = NameOf(name);
    return InfoFrames(picture, maxPixels, palette, frames, named);
}

// A palette picture's alpha: each index's from the file's table of entries' alpha, else 0 where
// a pixel's index is the transparent one and 255 elsewhere. Indices of 1 and 4 bits are packed
// from the high bits of a byte.
std::vector<std::uint8_t> IndexAlpha(const vcl::TBitmap& bitmap, const vcl::TPictureFacts& facts) {
    // Filling with 255 first makes every index past the end of a short alpha table opaque: with 3
    // entries in the file, indices 3 to 255 keep 255.
    std::array<std::uint8_t, 256> table;
    table.fill(255);
    if (!facts.PaletteAlpha.empty()) {
        std::copy_n(facts.PaletteAlpha.begin(),
                    std::min<std::size_t>(facts.PaletteAlpha.size(), 256), table.begin());
    } else if (facts.TransparentIndex && *facts.TransparentIndex >= 0 &&
               *facts.TransparentIndex < 256) {
        table[static_cast<std::size_t>(*facts.TransparentIndex)] = 0;
    }
    const vcl::TPixelFormat format = bitmap.PixelFormat();
    // Whatever is not 1 or 4 bits is read as one byte per index, so the caller must first have
    // checked the format with IsPaletteFormat.
    const int bits = format == vcl::pf1bit ? 1 : format == vcl::pf4bit ? 4 : 8;
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    // Both factors are widened before the multiplication, which could overflow in int.
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
    std::uint8_t* out = alpha.data();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const int bit = x * bits;
            // At 4 bits, x = 2 starts at bit 8: byte 1, shift 4, the high half; x = 3 starts at
            // bit 12: byte 1, shift 0, the low half. At 1 bit, x = 10 is byte 1, shift 5. At 8
            // bits the shift is 0 and the mask 255.
            const int index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
            *out++ = table[static_cast<std::size_t>(index)];
        }
    }
    return alpha;
}

bool IsPaletteFormat(vcl::TPixelFormat format) noexcept {
    return format == vcl::pf1bit || format == vcl::pf4bit || format == vcl::pf8bit;
}

// The decoded picture: R, G, B (and alpha, when the file has it and it is asked for), rows top
// first. The decoders keep alpha in pf32bit's fourth byte, or as a palette's entries' alpha;
// a picture with alpha in another form comes out opaque.
py::tuple Load(const py::object& picture, bool rgb, const py::object& name,
               std::uint64_t maxPixels) {
    PictureName named = NameOf(name);
    vcl::TBitmap bitmap;
    const vcl::TPictureReport report = DecodePicture(picture, {maxPixels}, bitmap, named);
    WarnRepairs(named.bytes, report.Warnings);
    const bool alpha = report.Facts.Alpha && !rgb;
    // When true the bitmap keeps its four bytes a pixel and alpha is copied from the fourth;
    // otherwise it is converted to three bytes and alpha, if wanted, comes from elsewhere.
    const bool keptAlpha = alpha && bitmap.PixelFormat() == vcl::pf32bit;
    std::vector<std::uint8_t> indexAlpha;
    if (!keptAlpha) {
        // Other Python threads run during this work, so nothing in the scope may touch a Python
        // object; it uses only the bitmap, the facts and the vector.
        py::gil_scoped_release released;
        if (alpha && (report.Facts.TransparentIndex || !report.Facts.PaletteAlpha.empty()) &&
            IsPaletteFormat(bitmap.PixelFormat())) {
            // Has to come before the conversion below, which replaces the indices with colours.
            indexAlpha = IndexAlpha(bitmap, report.Facts);
        }
        bitmap.SetPixelFormat(vcl::pf24bit);
    }
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    const py::ssize_t channels = alpha ? 4 : 3;
    // `step` is what is read per pixel and `channels` what is written. They differ for a palette
    // picture with alpha, where 3 bytes are read and 4 written.
    const int step = keptAlpha ? 4 : 3;
    // The array is a Python object, so it is made, and its data pointer taken, before the lock is
    // released again for the copying.
    py::array_t<std::uint8_t> pixels({py::ssize_t{height}, py::ssize_t{width}, channels});
    std::uint8_t* out = pixels.mutable_data();
    {
        py::gil_scoped_release released;
        const std::uint8_t* fromIndex = indexAlpha.empty() ? nullptr : indexAlpha.data();
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* in = bitmap.ScanLine(y);
            for (int x = 0; x < width; ++x, in += step, out += channels) {
                // The bitmap stores blue, green, red; the array wants red first, so the outer two
                // change places.
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                // fromIndex moves on once per pixel, in step with IndexAlpha, which filled its
                // vector row by row from the top. With neither source of alpha the pixel is
                // opaque.
                if (alpha) out[3] = keptAlpha ? in[3] : fromIndex != nullptr ? *fromIndex++ : 255;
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
    // Comes before the functions are defined, so that the exception classes exist by the time one
    // of them can be called.
    RegisterErrors(module);
    RegisterQuestions(module);
    const auto picture = py::arg("picture");
    // Each of these pairs a keyword with its default, converted to a Python object here, and is
    // shared by the definitions below so that they agree.
    const auto name = py::arg("name") = py::none();
    const auto maxPixels = py::arg("max_pixels") = kDefaultMaxPixels;
    const auto secondThread = py::arg("second_thread") = true;
    const auto alpha = py::arg("alpha") = "ignore";
    // None or "first", "all" (a list of records, one per frame) or a frame number from 1.
    const auto frames = py::arg("frames") = py::none();
    // 8, or 16: a deeper picture's stored samples, as `--depth 16` counts them.
    const auto depth = py::arg("depth") = 8;
    // Static because the function object keeps a pointer to this structure instead of copying it.
    // The flags tell the interpreter the function's real signature, which the cast hides; they
    // must change together with HistogramCall's parameters.
    static PyMethodDef histogram = {
        "histogram", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&HistogramCall)),
        METH_FASTCALL | METH_KEYWORDS,
        "histogram(picture, *, name=None, max_pixels=DEFAULT_MAX_PIXELS, second_thread=True, "
        "alpha='ignore', frames=None, depth=8)\n\nThe record of `hgm histogram --json`: file, "
        "width, height, pixels, the counts red, green, blue and bright (numpy uint64[256] each; "
        "with depth=16, of a deeper picture's stored samples, `levels` each) and their stats."};
    // The null is the self argument, which HistogramCall receives as its first parameter and does
    // not use.
    PyObject* const function =
        PyCFunction_NewEx(&histogram, nullptr, module.attr("__name__").ptr());
    if (function == nullptr) throw py::error_already_set();
    // PyCFunction_NewEx returned a new reference, so it is taken over here; borrowing would leak
    // one.
    module.attr("histogram") = py::reinterpret_steal<py::object>(function);
    // pybind11 matches these arguments to the C++ parameters by position, so their order must be
    // that of Summary's parameters; the same holds for each definition below.
    module.def("summary", &Summary, picture, py::kw_only(), name, maxPixels, secondThread,
               "The record of histogram() with colors, the number of distinct colours, beside "
               "it: both from one pass.");
    module.def("stats", &Stats, picture, py::kw_only(), name, maxPixels, secondThread, frames,
               "The statistics of the four channels: {channel: {min, max, mean, stddev, median, "
               "p1, p5, p25, p75, p95, p99, entropy, peak, peak_level}}.");
    module.def("colors", &Colors, picture, py::kw_only(), name, maxPixels, secondThread, alpha,
               frames, depth,
               "The record of `hgm colors --json`: file and the number of distinct colours.");
    // `n` stands before kw_only, so it may be given by position, as in top_colors(p, 5); it has no
    // default and must be given.
    module.def("top_colors", &Top, picture, py::arg("n"), py::kw_only(), name, maxPixels,
               secondThread, alpha, frames,
               "The record of `hgm colors --top N --json`: file, colors and the n most frequent "
               "colours as [{color, count, share}], by count, ties by the lower colour.");
    module.def("info", &Info, picture, py::kw_only(), py::arg("palette") = false, name, maxPixels,
               frames,
               "The record of `hgm info --json` (with palette=True, of `--palette`) for a path "
               "or the bytes of a file: what the file holds and GetBMPInfo's four texts; with "
               "frames, of that frame (\"all\": a list of records, one a frame).");
    module.def("load", &Load, picture, py::kw_only(), py::arg("rgb") = false, name, maxPixels,
               "(pixels, facts): the decoded picture, a numpy uint8 array HxWx4 (R, G, B, "
               "alpha) when the file has alpha and rgb is false, else HxWx3, and what the file "
               "holds.");
}
