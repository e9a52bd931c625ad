#pragma once
// The component palette: pages of component classes that packages register for a form designer.
// Pages keep the order in which they were first named, classes the order of registration.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/class_ref.h"

namespace vcl {

struct TPalettePage {
    std::string Name;
    std::vector<const TClass*> Classes;
};

// Puts the classes on the named page, creating the page at its end when it is new. A class
// already on the palette stays where it is. Raises EComponentError, registering nothing, for an
// empty page name, a null class, or a different class of the same name already registered or
// earlier in the same list.
void RegisterComponents(std::string_view page, std::span<const TClass* const> classes);
void RegisterComponents(std::string_view page, std::initializer_list<const TClass*> classes);

std::vector<TPalettePage> PalettePages();  // a snapshot
const TClass* FindRegisteredClass(std::string_view className) noexcept;

// Removes every class whose class object lives in the module loaded at `moduleInstance` (see
// TLibModule::Instance), and pages left empty. Hosts call it before they unload a package.
void UnregisterModuleClasses(const void* moduleInstance) noexcept;

}  // namespace vcl
