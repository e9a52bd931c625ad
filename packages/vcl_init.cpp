// The start-up unit VclInit that each package carries. When the dynamic loader maps the package
// it enters the module in the toolkit's module list, with the package's separate resource module
// when one lies beside the file (see vcl/resource_module.h); when the package is unmapped it
// removes the entry and releases that resource module, once. It never refuses a load or an
// unload. Threads starting and ending in the host change nothing here: no per-thread state.
#include <dlfcn.h>

#include <optional>

#include "vcl/module.h"
#include "vcl/resource_module.h"

namespace {

class ModuleStartUp {
  public:
    ModuleStartUp() noexcept {
        Dl_info self{};
        if (::dladdr(reinterpret_cast<const void*>(&Anchor), &self) == 0) return;
        instance_ = self.dli_fbase;
        try {
            vcl::TLibModule record;
            record.FileName = self.dli_fname != nullptr ? self.dli_fname : "";
            record.Instance = instance_;
            resources_ = vcl::TResourceModule::FindFor(record.FileName);
            if (resources_) record.ResourceFileName = resources_->FileName();
            vcl::RegisterModule(record);
        } catch (...) {
            // Out of memory at load: the package still loads, serving its own resources.
        }
    }
    ~ModuleStartUp() {
        if (instance_ != nullptr) vcl::UnregisterModule(instance_);
        resources_.reset();
    }
    ModuleStartUp(const ModuleStartUp&) = delete;
    ModuleStartUp& operator=(const ModuleStartUp&) = delete;

  private:
    static void Anchor() {}

    const void* instance_ = nullptr;
    std::optional<vcl::TResourceModule> resources_;
};

// Constructed before the unit's own objects so that it is torn down after them.
[[gnu::init_priority(101)]] ModuleStartUp startUp;

}  // namespace
