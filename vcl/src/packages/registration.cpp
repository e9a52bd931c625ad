#include "vcl/registration.h"

#include <dlfcn.h>

#include <algorithm>
#include <mutex>

#include "vcl/exception.h"

namespace vcl {
namespace {

struct Palette {
    std::mutex Lock;
    std::vector<TPalettePage> Pages;
};

Palette& ThePalette() {
    static Palette* const palette = new Palette;  // outlives packages unloaded at exit
    return *palette;
}

const TClass* FindLocked(const Palette& palette, std::string_view name) {
    for (const TPalettePage& page : palette.Pages) {
        for (const TClass* c : page.Classes) {
            if (c->ClassName() == name) return c;
        }
    }
    return nullptr;
}

const void* ModuleOf(const void* address) {
    Dl_info info{};
    return ::dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

}  // namespace

void RegisterComponents(std::string_view Page, std::span<const TClass* const> Classes) {
    if (Page.empty()) throw EComponentError("RegisterComponents: the page name is empty");
    Palette& palette = ThePalette();
    const std::lock_guard guard(palette.Lock);
    for (std::size_t i = 0; i < Classes.size(); ++i) {
        const TClass* c = Classes[i];
        if (c == nullptr) {
            throw EComponentError("RegisterComponents: a class for page " + std::string(Page) +
                                  " is null");
        }
        const TClass* known = FindLocked(palette, c->ClassName());
        if (known != nullptr && known != c) {
            throw EComponentError("RegisterComponents: another class named " + c->ClassName() +
                                  " (unit " + known->UnitName() + ") is already registered");
        }
        // The same name twice in one list would leave the second silently unregistered.
        for (std::size_t j = 0; j < i; ++j) {
            if (Classes[j] != c && Classes[j]->ClassName() == c->ClassName()) {
                throw EComponentError("RegisterComponents: two classes named " + c->ClassName() +
                                      " (units " + Classes[j]->UnitName() + " and " +
                                      c->UnitName() + ") for page " + std::string(Page));
            }
        }
    }
    auto page = std::find_if(palette.Pages.begin(), palette.Pages.end(),
                             [&](const TPalettePage& p) { return p.Name == Page; });
    if (page == palette.Pages.end()) {
        palette.Pages.push_back({std::string(Page), {}});
        page = std::prev(palette.Pages.end());
    }
    for (const TClass* c : Classes) {
        if (FindLocked(palette, c->ClassName()) == nullptr) page->Classes.push_back(c);
    }
    if (page->Classes.empty()) palette.Pages.erase(page);
}

void RegisterComponents(std::string_view Page, std::initializer_list<const TClass*> Classes) {
    RegisterComponents(Page, std::span<const TClass* const>(Classes.begin(), Classes.size()));
}

std::vector<TPalettePage> PalettePages() {
    Palette& palette = ThePalette();
    const std::lock_guard guard(palette.Lock);
    return palette.Pages;
}

const TClass* FindRegisteredClass(std::string_view ClassName) noexcept {
    Palette& palette = ThePalette();
    const std::lock_guard guard(palette.Lock);
    return FindLocked(palette, ClassName);
}

void UnregisterModuleClasses(const void* ModuleInstance) noexcept {
    Palette& palette = ThePalette();
    const std::lock_guard guard(palette.Lock);
    for (TPalettePage& page : palette.Pages) {
        std::erase_if(page.Classes, [&](const TClass* c) { return ModuleOf(c) == ModuleInstance; });
    }
    std::erase_if(palette.Pages, [](const TPalettePage& p) { return p.Classes.empty(); });
}

}  // namespace vcl
