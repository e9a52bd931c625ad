#pragma once
// How the module's failures reach Python: a picture that cannot be read raises ValueError, a
// file that cannot be opened or read OSError, memory that runs out MemoryError, each with the
// tool's "FILE: reason" as its message and the two parts as the attributes `file` and `reason`.
// Repaired faults are warnings of the category hgm.PictureWarning.
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

namespace hgm::python {

void RegisterErrors(pybind11::module_& module);

// Issues each of a picture's repaired faults as a PictureWarning, "FILE: reason".
void WarnRepairs(const std::string& file, const std::vector<std::string>& warnings);

}  // namespace hgm::python
