/*
 * Sorts what Python passes as a picture into a path, the bytes of a file or a numpy array, and
 * hands it to the matching reader with the GIL released. Paths, buffers, shapes and strides are
 * taken from the Python objects while the GIL is still held. The picture's name is filled in
 * before the work starts, so the caller has it for a message even when the work throws. Arrays are
 * taken by the two analysing entry points; the describing and decoding ones refuse them with a
 * TypeError.
 */
#include "picture_source.h"

#include <pybind11/numpy.h>

#include <climits>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "text.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace py = pybind11;

namespace hgm::python {
namespace {

constexpr const char* kAnalysedKinds =
    "a picture is a path, the bytes of a picture file or a numpy array";
constexpr const char* kDecodedKinds = "a picture file is a path or its bytes";
// Below this many pixels an array is counted on the calling thread alone: starting a second
// thread costs more than it saves (tens of microseconds against a few for the pixels).
constexpr std::uint64_t kSecondThreadFloor = std::uint64_t{1} << 16;

// Plain bytes have no __fspath__, so they are not taken for a path: they go on to the buffer
// branch as the contents of a file.
bool IsPath(py::handle picture) {
    return py::isinstance<py::str>(picture) || py::hasattr(picture, "__fspath__");
}

// A numpy scalar offers its one value as a buffer: taken as the bytes of a file it would be
// reported as a file that is not a picture, so it is refused for what it is.
void RefuseScalar(py::handle picture, const char* accepted) {
    const py::object generic = py::module_::import("numpy").attr("generic");
    // numpy.generic is the base class of numpy's scalar types, so this one test covers uint8,
    // float64 and the rest.
    if (!py::isinstance(picture, generic)) return;
    throw py::type_error(std::string(accepted) + ", not a numpy scalar (" +
                         py::str(picture.attr("dtype")).cast<std::string>() + ")");
}

// A contiguous buffer of a bytes-like object, held (and so kept from resizing) for as long as
// this lives.
class HeldBytes {
  public:
    explicit HeldBytes(py::handle object) {
        // PyBUF_SIMPLE asks for one contiguous run of bytes. On failure Python's error is passed
        // on, and since a throwing constructor runs no destructor, a view that was not obtained is
        // not released.
        if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_SIMPLE) != 0) {
            throw py::error_already_set();
        }
    }
    // A copy would release the same view twice.
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;
    ~HeldBytes() { PyBuffer_Release(&view_); }

    std::span<const std::uint8_t> Bytes() const noexcept {
        return {static_cast<const std::uint8_t*>(view_.buf), static_cast<std::size_t>(view_.len)};
    }

  private:
    Py_buffer view_{};
};

[[noreturn]] void Refuse(const std::string& reason) {
    throw py::value_error(reason);
}

std::string ShapeText(const py::array& array) {
    std::string text;
    for (py::ssize_t i = 0; i < array.ndim(); ++i) {
        if (i > 0) text += "x";
        text += std::to_string(array.shape(i));
    }
    return text.empty() ? "a scalar" : text;
}

// Settles that there are 2 or 3 dimensions before ViewOf reads the shape and strides by index. A
// 10x10x2 array is refused here.
int Channels(const py::array& array) {
    if (array.ndim() == 2) return 1;
    if (array.ndim() == 3 && (array.shape(2) == 3 || array.shape(2) == 4)) {
        return static_cast<int>(array.shape(2));
    }
    Refuse("an array picture has the shape HxWx3 (RGB), HxWx4 (RGBA) or HxW (grey), not " +
           ShapeText(array));
}

// Any layout numpy makes (slices, steps, transposes, planes, broadcasts) is read in place by its
// strides: nothing is copied, so a view of a huge or a broadcast array costs what its pixels do.
StridedPixelView ViewOf(const py::array& array, int channels, std::uint64_t maxPixels) {
    const py::ssize_t height = array.shape(0);
    const py::ssize_t width = array.shape(1);
    // Dividing the limit avoids a product that could overflow. With a limit of 100 and a height of
    // 30 the quotient is 3, so a width of 3 passes (90 pixels) and 4 is refused (120). An empty
    // array skips the test, which would otherwise divide by zero.
    if (height > 0 && width > 0 &&
        static_cast<std::uint64_t>(width) > maxPixels / static_cast<std::uint64_t>(height)) {
        Refuse("an array picture of " + ShapeText(array) + " has more pixels than the limit of " +
               std::to_string(maxPixels));
    }
    // Must come before the casts to int below. It still matters after the pixel limit, which an
    // array of height 0 and a huge width does not meet.
    if (height > INT_MAX || width > INT_MAX) {
        Refuse("an array picture of " + ShapeText(array) + " is larger than a picture can be");
    }
    StridedPixelView view;
    view.data = static_cast<const std::uint8_t*>(array.data());
    view.height = static_cast<int>(height);
    view.width = static_cast<int>(width);
    view.channels = channels;
    // Strides are in bytes and may be negative or 0. A packed 480x640x3 array gives 1920, 3 and 1;
    // with its rows reversed the first is -1920 and the data pointer is at the last row.
    view.rowStride = array.strides(0);
    view.pixelStride = array.strides(1);
    view.sampleStride = channels > 1 ? array.strides(2) : 1;
    return view;
}

PictureAnalysis AnalyzeArray(const py::array& array, const AnalysisOptions& options) {
    const py::dtype type = array.dtype();
    // Samples are not converted: int8 has kind 'i', bool has kind 'b', and uint16 has an item size
    // of 2, so all three are refused.
    if (type.kind() != 'u' || type.itemsize() != 1) {
        Refuse("an array picture holds uint8 samples, not " + py::repr(type).cast<std::string>());
    }
    const StridedPixelView view = ViewOf(array, Channels(array), options.limits.MaxPixels);
    py::gil_scoped_release released;
    // A 255x256 array has 65280 pixels and is counted on this thread alone; 256x256 is exactly
    // 65536 and keeps the caller's choice.
    if (options.secondThread &&
        static_cast<std::uint64_t>(view.width) * static_cast<std::uint64_t>(view.height) <
            kSecondThreadFloor) {
        AnalysisOptions here = options;
        here.secondThread = false;
        return AnalyzePixels(view, here);
    }
    return AnalyzePixels(view, options);
}

}  // namespace

PictureAnalysis AnalyzePicture(py::handle picture, const AnalysisOptions& options,
                               PictureName& name) {
    // Arrays are tested first because they offer a buffer too and would otherwise be read as the
    // bytes of a picture file.
    if (py::isinstance<py::array>(picture)) {
        if (name.bytes.empty()) name.bytes = "<array>";
        return AnalyzeArray(py::reinterpret_borrow<py::array>(picture), options);
    }
    if (IsPath(picture)) {
        const std::string path = PathBytes(picture);
        // A path replaces a name given by the caller, while bytes and arrays keep it.
        name.bytes = path;
        py::gil_scoped_release released;
        return AnalyzeFile(path, options);
    }
    if (PyObject_CheckBuffer(picture.ptr()) != 0) {
        RefuseScalar(picture, kAnalysedKinds);
        if (name.bytes.empty()) name.bytes = "<bytes>";
        // The order of these two matters: locals are destroyed in reverse, so the GIL is taken
        // back before the buffer is released, which needs it.
        const HeldBytes held(picture);
        py::gil_scoped_release released;
        return AnalyzeBytes(held.Bytes(), name.bytes, options);
    }
    throw py::type_error(std::string(kAnalysedKinds) + ", not " +
                         py::type::handle_of(picture).attr("__name__").cast<std::string>());
}

std::vector<PictureAnalysis> AnalyzePictureFrames(py::handle picture,
                                                  const AnalysisOptions& options,
                                                  PictureName& name) {
    if (IsPath(picture)) {
        const std::string path = PathBytes(picture);
        name.bytes = path;
        py::gil_scoped_release released;
        return AnalyzeFileFrames(path, options);
    }
    if (PyObject_CheckBuffer(picture.ptr()) != 0 && !py::isinstance<py::array>(picture)) {
        RefuseScalar(picture, kAnalysedKinds);
        if (name.bytes.empty()) name.bytes = "<bytes>";
        const HeldBytes held(picture);
        py::gil_scoped_release released;
        return AnalyzeBytesFrames(held.Bytes(), name.bytes, options);
    }
    // Reached by arrays and by objects of no accepted kind; AnalyzePicture analyses the first as a
    // single frame and throws the TypeError for the second.
    std::vector<PictureAnalysis> one;
    one.push_back(AnalyzePicture(picture, options, name));
    return one;
}

PictureInfo DescribeSource(py::handle picture, const vcl::TImageLimits& limits, PictureName& name) {
    if (IsPath(picture)) {
        const std::string path = PathBytes(picture);
        name.bytes = path;
        py::gil_scoped_release released;
        return DescribeFile(path, limits);
    }
    // Arrays are kept out of this branch although they offer a buffer, so they end in the
    // TypeError below.
    if (PyObject_CheckBuffer(picture.ptr()) != 0 && !py::isinstance<py::array>(picture)) {
        RefuseScalar(picture, kDecodedKinds);
        if (name.bytes.empty()) name.bytes = "<bytes>";
        const HeldBytes held(picture);
        py::gil_scoped_release released;
        return DescribeBytes(held.Bytes(), name.bytes, limits);
    }
    throw py::type_error("a picture file is a path or its bytes, not " +
                         py::type::handle_of(picture).attr("__name__").cast<std::string>());
}

vcl::TPictureReport DecodePicture(py::handle picture, const vcl::TImageLimits& limits,
                                  vcl::TBitmap& bitmap, PictureName& name) {
    if (IsPath(picture)) {
        const std::string path = PathBytes(picture);
        name.bytes = path;
        py::gil_scoped_release released;
        return vcl::LoadPictureFromFile(path, bitmap, limits);
    }
    if (PyObject_CheckBuffer(picture.ptr()) != 0 && !py::isinstance<py::array>(picture)) {
        RefuseScalar(picture, kDecodedKinds);
        if (name.bytes.empty()) name.bytes = "<bytes>";
        const HeldBytes held(picture);
        py::gil_scoped_release released;
        try {
            const auto bytes = held.Bytes();
            // The stream is given its own copy of the bytes, so memory holds the file twice while
            // it is decoded.
            vcl::TMemoryStream stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            vcl::TPictureReport report = vcl::ReadPicture(stream, bitmap, limits);
            report.Facts.FileBytes = bytes.size();
            return report;
        } catch (vcl::Exception& e) {
            // The stream has no file name, so the picture's name is put on the exception here. The
            // bare throw passes on the same object with its own type.
            e.SetFileName(name.bytes);
            throw;
        }
    }
    throw py::type_error(std::string(kDecodedKinds) + ", not " +
                         py::type::handle_of(picture).attr("__name__").cast<std::string>());
}

}  // namespace hgm::python
