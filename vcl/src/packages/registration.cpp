/*
 * Keeps the process-wide component palette: named pages in order of first registration, each
 * listing class pointers that are not owned. RegisterComponents checks its whole list before it
 * changes anything, so a refused list leaves the palette as it was. Class names are unique across
 * all pages, which lets FindRegisteredClass search by name alone. One mutex guards the palette,
 * and UnregisterModuleClasses drops a module's classes by looking up where each class object is
 * loaded.
 */
#include "vcl/registration.h"

#include <dlfcn.h>

#include <algorithm>
#include <mutex>

#include "vcl/exception.h"

namespace vcl {
namespace {

struct Palette {
    std::mutex lock;
    std::vector<TPalettePage> pages;
};

Palette& ThePalette() {
    static Palette* const palette = new Palette;  // outlives packages unloaded at exit
    return *palette;
}

// The caller must hold palette.lock, since the mutex is not recursive and cannot be taken again
// here.
const TClass* FindLocked(const Palette& palette, std::string_view name) {
    for (const TPalettePage& page : palette.pages) {
        for (const TClass* c : page.Classes) {
            if (c->ClassName() == name) return c;
        }
    }
    return nullptr;
}

// The result is the load base of the module containing the address, or null when dladdr finds
// none.
const void* ModuleOf(const void* address) {
    Dl_info info{};
    return ::dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

}  // namespace

void RegisterComponents(std::string_view page, std::span<const TClass* const> classes) {
    if (page.empty()) throw EComponentError("RegisterComponents: the page name is empty");
    Palette& palette = ThePalette();
    const std::lock_guard guard(palette.lock);
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const TClass* c = classes[i];
        if (c == nullptr) {
            throw EComponentError("RegisterComponents: a class for page " + std::string(page) +
                                  " is null");
        }
        const TClass* known = FindLocked(palette, c->ClassName());
        // Registering the same class object again is accepted, even for another page; the loop at
        // the end then skips it and it stays where it is.
        if (known != nullptr && known != c) {
            throw EComponentError("RegisterComponents: another class named " + c->ClassName() +
                                  " (unit " + known->UnitName() + ") is already registered");
        }
        // The same name twice in one list would leave the second silently unregistered.
        for (std::size_t j = 0; j < i; ++j) {
            if (classes[j] != c && classes[j]->ClassName() == c->ClassName()) {
                throw EComponentError("RegisterComponents: two classes named " + c->ClassName() +
                                      " (units " + classes[j]->UnitName() + " and " +
                                      c->UnitName() + ") for page " + std::string(page));
            }
        }
    }
    auto target = std::find_if(palette.pages.begin(), palette.pages.end(),
                               [&](const TPalettePage& p) { return p.Name == page; });
    if (target == palette.pages.end()) {
        palette.pages.push_back({std::string(page), {}});
        target = std::prev(palette.pages.end());
    }
    for (const TClass* c : classes) {
        // Repeating the lookup per class makes a pointer listed twice go in once.
        if (FindLocked(palette, c->ClassName()) == nullptr) target->Classes.push_back(c);
    }
    // A page created for nothing but already registered classes is taken out again.
    if (target->Classes.empty()) palette.pages.erase(target);
}

void RegisterComponents(std::string_view page, std::initializer_list<const TClass*> classes) {
    RegisterComponents(page, std::span<const TClass* const>(classes.begin(), classes.size()));
}

std::vector<TPalettePage> PalettePages() {
    Palette& palette = ThePalette();
    const std::lock_guard guard(palette.lock);
    return palette.pages;
}

const TClass* FindRegisteredClass(std::string_view className) noexcept {
    Palette& palette = ThePalette();
    const std::lock_guard guard(palette.lock);
    return FindLocked(palette, className);
}

void UnregisterModuleClasses(const void* moduleInstance) noexcept {
    Palette& palette = ThePalette();
    const std::lock_guard guard(palette.lock);
    for (TPalettePage& page : palette.pages) {
        // The module must still be loaded, because dladdr finds the base only of mapped objects.
        std::erase_if(page.Classes, [&](const TClass* c) { return ModuleOf(c) == moduleInstance; });
    }
    std::erase_if(palette.pages, [](const TPalettePage& p) { return p.Classes.empty(); });
}

}  // namespace vcl
