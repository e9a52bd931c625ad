#pragma once
// The component tree a form designer shows: each component with its class, name, owner and
// parent, its bounds and colour, combo box items, and what it owns, nested below it.
#include <string>

#include "vcl/component.h"

namespace designer {

std::string ComponentTreeText(const vcl::TComponent& root);
std::string ComponentTreeJson(const vcl::TComponent& root);

}  // namespace designer
