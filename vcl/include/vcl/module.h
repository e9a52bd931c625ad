#pragma once
// The toolkit's list of loaded modules. Each package's start-up code enters its module when the
// file is loaded and removes it when the file is unloaded; hosts enumerate the list to see what
// is loaded. The list is guarded, so host threads may read it while a package loads.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vcl {

struct TLibModule {
    std::string FileName;            // the module's file, as the dynamic loader opened it
    const void* Instance = nullptr;  // base address of the loaded file; identifies the module
    std::string ResourceFileName;    // separate resource module in use, empty when none
};

// Enters a module; a second entry with the same Instance replaces the first. Never throws:
// start-up code must not refuse a load.
void RegisterModule(const TLibModule& module) noexcept;
// Removes the module with this instance; unknown instances are ignored.
void UnregisterModule(const void* instance) noexcept;

std::size_t ModuleCount();
std::vector<TLibModule> Modules();  // a snapshot, in the order the modules were entered
// Calls `visit` for each module in order until it returns false; it must not load or unload.
void EnumModules(const std::function<bool(const TLibModule&)>& visit);

}  // namespace vcl
