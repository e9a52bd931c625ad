/*
 * Turns the toolkit's C++ failures into Python exceptions, and a picture's repaired faults into
 * Python warnings. RegisterErrors makes the classes and then installs Translate, which hands a
 * vcl::Exception to Raise; Raise chooses the class by the failure's kind and leaves the new
 * exception pending with its parts attached. The class pointers below are shared by these steps
 * and stay null until RegisterErrors has run, so it must come before the first call that can raise
 * or warn.
 */
#include "errors.h"

#include <array>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "text.h"
#include "vcl/exception.h"

namespace py = pybind11;

namespace hgm::python {
namespace {

PyObject* pictureWarning = nullptr;  // hgm.PictureWarning, made once at import

// hgm.Error and its subclasses, made once at import.
PyObject* baseError = nullptr;
PyObject* damagedError = nullptr;
PyObject* truncatedError = nullptr;
PyObject* unsupportedError = nullptr;
PyObject* overLimitError = nullptr;

// The row holds the address of the class pointer, not its value: the table is filled before the
// classes exist, and RegisterErrors stores each new class through `type`.
struct ErrorClass {
    PyObject** type;
    const char* name;  // as hgm's attribute
    const char* doc;
};

const std::array<ErrorClass, 4> kPictureErrors = {{
    {&damagedError, "DamagedPictureError",
     "A picture whose data its form does not allow, or whose checks find it broken."},
    {&truncatedError, "TruncatedPictureError",
     "A picture file that ends before its picture is complete."},
    {&unsupportedError, "UnsupportedPictureError",
     "A file of a form, or a variant of one, that the module does not read."},
    {&overLimitError, "OverLimitError",
     "A picture over a limit: more pixels than max_pixels, or more bytes or work than the "
     "readers take."},
}};

// Returns a borrowed reference. Kinds that do not describe the picture's data leave the switch for
// hgm.Error; Raise settles FileSystem and OutOfMemory itself, so of these three only Usage arrives
// from there.
PyObject* PictureErrorFor(vcl::TFailureKind kind) noexcept {
    switch (kind) {
        case vcl::TFailureKind::Damaged:
            return damagedError;
        case vcl::TFailureKind::Truncated:
            return truncatedError;
        case vcl::TFailureKind::Unsupported:
            return unsupportedError;
        case vcl::TFailureKind::OverLimit:
            return overLimitError;
        case vcl::TFailureKind::FileSystem:
        case vcl::TFailureKind::OutOfMemory:
        case vcl::TFailureKind::Usage:
            break;
    }
    return baseError;
}

// Sets `error` as the pending exception, with the failure's parts as `file` and `reason`.
void RaiseWithParts(py::object error, const py::object& file, const py::str& reason) {
    error.attr("file") = file;
    error.attr("reason") = reason;
    // The class is read back from the instance because calling OSError with an errno may have made
    // a subclass of it.
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
}

void Raise(const vcl::Exception& e) {
    const py::str reason = ReasonText(e.Reason());
    // Without a file name `file` stays None and the message is the bare reason; with one, "a.png"
    // and "bad header" give "a.png: bad header".
    py::object file = py::none();
    py::str message = reason;
    if (e.FileName()) {
        file = FileText(*e.FileName());
        message = py::str("{}: {}").format(file, reason);
    }
    const py::handle osError(PyExc_OSError);
    switch (e.Kind()) {
        case vcl::TFailureKind::OutOfMemory:
            return RaiseWithParts(py::handle(PyExc_MemoryError)(message), file, reason);
        case vcl::TFailureKind::FileSystem:
            // OSError(errno, strerror, filename) is the subclass errno names (FileNotFoundError,
            // PermissionError, IsADirectoryError...), as open() raises it.
            if (e.SystemError() != 0) {
                const py::str text = ReasonText(std::strerror(e.SystemError()));
                return RaiseWithParts(osError(e.SystemError(), text, file), file, reason);
            }
            // With no errno there is nothing to choose a subclass by, so this is a plain OSError
            // whose only argument is the message.
            return RaiseWithParts(osError(message), file, reason);
        case vcl::TFailureKind::Truncated:
        case vcl::TFailureKind::Damaged:
        case vcl::TFailureKind::Unsupported:
        case vcl::TFailureKind::OverLimit:
        case vcl::TFailureKind::Usage:
            break;
    }
    RaiseWithParts(py::handle(PictureErrorFor(e.Kind()))(message), file, reason);
}

// A failure of a type not caught here leaves through the rethrow, which is how pybind11 knows to
// try the next translator.
void Translate(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const vcl::Exception& e) {
        Raise(e);
    } catch (const std::invalid_argument& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
    }
}

// The new reference goes to the caller and the module attribute takes one of its own. The static
// pointers therefore stay valid even if Python code deletes the attribute.
PyObject* NewClass(py::module_& module, const char* name, const char* doc, PyObject* base) {
    const std::string qualified = std::string("hgm.") + name;
    PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base, nullptr);
    if (type == nullptr) throw py::error_already_set();
    module.attr(name) = py::reinterpret_borrow<py::object>(type);
    return type;
}

}  // namespace

void RegisterErrors(py::module_& module) {
    pictureWarning =
        NewClass(module, "PictureWarning", "A fault in a picture file that the decoder repaired.",
                 PyExc_UserWarning);
    baseError = NewClass(module, "Error",
                         "A picture the module cannot analyse; the subclass says why, the "
                         "attributes `file` and `reason` say which and in the tool's words.",
                         PyExc_ValueError);
    for (const ErrorClass& row : kPictureErrors) {
        *row.type = NewClass(module, row.name, row.doc, baseError);
    }
    // Installed last, since Translate reads the class pointers set above.
    py::register_exception_translator(Translate);
}

void WarnRepairs(const std::string& file, const std::vector<std::string>& warnings) {
    if (warnings.empty()) return;
    const py::object warn = py::module_::import("warnings").attr("warn");
    for (const std::string& reason : warnings) {
        const py::str message = py::str("{}: {}").format(FileText(file), ReasonText(reason));
        // Level 2 names the caller of the Python code that called the module, as C++ functions
        // have no Python frame. If a filter turns warnings into errors, this call throws and the
        // remaining faults are not issued.
        warn(message, py::handle(pictureWarning), 2);
    }
}

}  // namespace hgm::python
