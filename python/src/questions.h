#pragma once
// The analyses beside the specified ones, for Python: dominant colours, further channels, regions,
// the comparison of two pictures and totals over many (the tool's --dominant, --channels, --crop,
// --mask, compare and --total).
#include <pybind11/pybind11.h>

namespace hgm::python {

void RegisterQuestions(pybind11::module_& module);

}  // namespace hgm::python
