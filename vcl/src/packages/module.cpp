#include "vcl/module.h"

#include <algorithm>
#include <mutex>

namespace vcl {
namespace {

struct ModuleList {
    std::mutex lock;
    std::vector<TLibModule> entries;
};

ModuleList& List() {
    // Never destroyed: packages may leave the list from their destructors after ours would run.
    static ModuleList* const list = new ModuleList;
    return *list;
}

}  // namespace

void RegisterModule(const TLibModule& module) noexcept {
    try {
        ModuleList& list = List();
        const std::lock_guard guard(list.lock);
        const auto same =
            std::find_if(list.entries.begin(), list.entries.end(),
                         [&](const TLibModule& m) { return m.Instance == module.Instance; });
        if (same != list.entries.end()) {
            *same = module;
        } else {
            list.entries.push_back(module);
        }
    } catch (...) {
        // Out of memory while a file loads: the module simply stays off the list.
    }
}

void UnregisterModule(const void* instance) noexcept {
    ModuleList& list = List();
    const std::lock_guard guard(list.lock);
    std::erase_if(list.entries, [&](const TLibModule& m) { return m.Instance == instance; });
}

std::size_t ModuleCount() {
    ModuleList& list = List();
    const std::lock_guard guard(list.lock);
    return list.entries.size();
}

std::vector<TLibModule> Modules() {
    ModuleList& list = List();
    const std::lock_guard guard(list.lock);
    return list.entries;
}

void EnumModules(const std::function<bool(const TLibModule&)>& visit) {
    for (const TLibModule& m : Modules()) {
        if (!visit(m)) break;
    }
}

}  // namespace vcl
