#include "vcl/module.h"

#include <algorithm>
#include <mutex>

namespace vcl {
namespace {

struct ModuleList {
    std::mutex Lock;
    std::vector<TLibModule> Entries;
};

ModuleList& List() {
    // Never destroyed: packages may leave the list from their destructors after ours would run.
    static ModuleList* const list = new ModuleList;
    return *list;
}

}  // namespace

void RegisterModule(const TLibModule& Module) noexcept {
    try {
        ModuleList& list = List();
        const std::lock_guard guard(list.Lock);
        const auto same =
            std::find_if(list.Entries.begin(), list.Entries.end(),
                         [&](const TLibModule& m) { return m.Instance == Module.Instance; });
        if (same != list.Entries.end()) {
            *same = Module;
        } else {
            list.Entries.push_back(Module);
        }
    } catch (...) {
        // Out of memory while a file loads: the module simply stays off the list.
    }
}

void UnregisterModule(const void* Instance) noexcept {
    ModuleList& list = List();
    const std::lock_guard guard(list.Lock);
    std::erase_if(list.Entries, [&](const TLibModule& m) { return m.Instance == Instance; });
}

std::size_t ModuleCount() {
    ModuleList& list = List();
    const std::lock_guard guard(list.Lock);
    return list.Entries.size();
}

std::vector<TLibModule> Modules() {
    ModuleList& list = List();
    const std::lock_guard guard(list.Lock);
    return list.Entries;
}

void EnumModules(const std::function<bool(const TLibModule&)>& Visit) {
    for (const TLibModule& m : Modules()) {
        if (!Visit(m)) break;
    }
}

}  // namespace vcl
