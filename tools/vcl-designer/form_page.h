#pragma once
// The designer's view of a form as one self-contained HTML page: the form drawn at its size with
// every control at its bounds (panels, image areas, labels with their captions, combo boxes with
// their items and selection), each tagged with its name and class, and the component tree beside
// it. No script and nothing outside the file; colours follow the reader's light or dark setting,
// while the form itself keeps the colours its controls have.
#include <string>

#include "vcl/form.h"

namespace designer {

struct PageFacts {
    std::string file;         // the package file, as named on the command line
    std::string package;      // the package's name
    std::string placedClass;  // the class placed on the form
};

std::string FormPage(const vcl::TForm& form, const PageFacts& facts);

}  // namespace designer
