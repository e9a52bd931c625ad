#pragma once
// How the module's failures reach Python, chosen by the failure's kind: a picture that cannot be
// read raises a subclass of hgm.Error (a ValueError) for damaged, truncated, unsupported and
// over-limit pictures; a file the system refuses OSError as open() raises it (FileNotFoundError,
// PermissionError, IsADirectoryError..., with errno, strerror and filename); memory that runs out
// MemoryError. Each carries the parts of the tool's "FILE: reason" as the attributes `file` and
// `reason`, and all but OSError have that text as their message. Repaired faults are warnings of
// the category hgm.PictureWarning.
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

namespace hgm::python {

void RegisterErrors(pybind11::module_& module);

// Issues each of a picture's repaired faults as a PictureWarning, "FILE: reason".
void WarnRepairs(const std::string& file, const std::vector<std::string>& warnings);

}  // namespace hgm::python
