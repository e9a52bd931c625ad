#include "errors.h"

#include <exception>
#include <stdexcept>
#include <string_view>

#include "text.h"
#include "vcl/exception.h"

namespace py = pybind11;

namespace hgm::python {
namespace {

PyObject* pictureWarning = nullptr;  // hgm.PictureWarning, made once at import

// The file layer's reasons: the picture was never seen, so the fault is the file's.
bool IsFileFault(std::string_view reason) noexcept {
    for (const std::string_view prefix : {"cannot open", "cannot read", "cannot seek"}) {
        if (reason.substr(0, prefix.size()) == prefix) return true;
    }
    return false;
}

void Raise(PyObject* type, const vcl::Exception& e) {
    const py::str reason = ReasonText(e.Reason());
    py::object file = py::none();
    py::str message = reason;
    if (e.FileName()) {
        file = FileText(*e.FileName());
        message = py::str("{}: {}").format(file, reason);
    }
    py::object error = py::reinterpret_borrow<py::object>(type)(message);
    error.attr("file") = file;
    error.attr("reason") = reason;
    PyErr_SetObject(type, error.ptr());
}

void Translate(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const vcl::EOutOfMemory& e) {
        Raise(PyExc_MemoryError, e);
    } catch (const vcl::Exception& e) {
        Raise(IsFileFault(e.Reason()) ? PyExc_OSError : PyExc_ValueError, e);
    } catch (const std::invalid_argument& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
    }
}

}  // namespace

void RegisterErrors(py::module_& module) {
    pictureWarning = PyErr_NewExceptionWithDoc(
        "hgm.PictureWarning", "A fault in a picture file that the decoder repaired.",
        PyExc_UserWarning, nullptr);
    if (pictureWarning == nullptr) throw py::error_already_set();
    module.attr("PictureWarning") = py::reinterpret_borrow<py::object>(pictureWarning);
    py::register_exception_translator(Translate);
}

void WarnRepairs(const std::string& file, const std::vector<std::string>& warnings) {
    if (warnings.empty()) return;
    const py::object warn = py::module_::import("warnings").attr("warn");
    for (const std::string& reason : warnings) {
        const py::str message = py::str("{}: {}").format(FileText(file), ReasonText(reason));
        warn(message, py::handle(pictureWarning), 2);
    }
}

}  // namespace hgm::python
