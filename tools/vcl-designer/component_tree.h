#pragma once
// The component tree a form designer shows: each component with its class, name, owner and
// parent, its bounds and colour, combo box items, and what it owns, nested below it.
#include <string>

#include "json_writer.h"
#include "vcl/color.h"
#include "vcl/component.h"

namespace designer {

std::string ComponentTreeText(const vcl::TComponent& root);
void WriteComponentTree(const vcl::TComponent& root, tools::JsonWriter& json);

// "Name: Class", or the class alone for a component without a name; "(none)" for null.
std::string ComponentLabel(const vcl::TComponent* component);
// The colour as the toolkit writes it, "$00BBGGRR".
std::string ColourText(vcl::TColor colour);

}  // namespace designer
