#pragma once
// DestructionLog: records, in order, each component destroyed on this thread while it lives.
#include <algorithm>
#include <string>
#include <vector>

#include "vcl/component.h"
#include "vcl/destruction_hook.h"

class DestructionLog {
  public:
    DestructionLog()
        : hook_([this](const vcl::TComponent& component) {
              names_.push_back(component.Name());
              addresses_.push_back(&component);
          }) {}

    // Names in destruction order (components are named by the tests to be told apart).
    const std::vector<std::string>& Names() const { return names_; }
    // How often the component at this address was destroyed.
    long Count(const void* address) const {
        return std::count(addresses_.begin(), addresses_.end(), address);
    }
    std::size_t Size() const { return addresses_.size(); }

  private:
    std::vector<std::string> names_;
    std::vector<const void*> addresses_;
    vcl::TDestructionHook hook_;  // last, so that it goes first
};
