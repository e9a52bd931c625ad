/*
 * Joins a component's class name and, unless it is empty, its quoted own name.
 */
#include "components/component_description.h"

#include "vcl/component.h"

namespace vcl {

std::string DescribeComponent(const TComponent& component) {
    std::string text = component.ClassName();
    if (!component.Name().empty()) text += " '" + component.Name() + "'";
    return text;
}

}  // namespace vcl
