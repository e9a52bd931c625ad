#pragma once
// Strings between the library (bytes: file names as the system gives them, UTF-8 reasons) and
// Python (str).
#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

namespace hgm::python {

// A file name as os.fsdecode gives it: bytes that are not text survive as surrogates.
inline pybind11::str FileText(std::string_view name) {
    PyObject* text =
        PyUnicode_DecodeFSDefaultAndSize(name.data(), static_cast<Py_ssize_t>(name.size()));
    if (text == nullptr) throw pybind11::error_already_set();
    return pybind11::reinterpret_steal<pybind11::str>(text);
}

// A reason in UTF-8; a byte that is not (a system message in another encoding) shows as U+FFFD.
inline pybind11::str ReasonText(std::string_view reason) {
    PyObject* text =
        PyUnicode_DecodeUTF8(reason.data(), static_cast<Py_ssize_t>(reason.size()), "replace");
    if (text == nullptr) throw pybind11::error_already_set();
    return pybind11::reinterpret_steal<pybind11::str>(text);
}

// A path (str, bytes-like path objects, os.PathLike) as the bytes os.fsencode gives.
inline std::string PathBytes(pybind11::handle path) {
    PyObject* encoded = nullptr;
    if (PyUnicode_FSConverter(path.ptr(), &encoded) == 0) throw pybind11::error_already_set();
    const auto bytes = pybind11::reinterpret_steal<pybind11::bytes>(encoded);
    return std::string(bytes);
}

}  // namespace hgm::python
