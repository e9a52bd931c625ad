#pragma once
// How messages name a component: "TPanel 'Panel1'", or "TPanel" for an unnamed one.
#include <string>

namespace vcl {

class TComponent;

std::string DescribeComponent(const TComponent& component);

}  // namespace vcl
