/*
 * Loads a package's shared object into the process, runs its entry points and takes it out again.
 * A TPackage first reads and checks the file without running any of it, then reserves a place in a
 * process-wide list, and only then maps the file and calls Initialize. Register may follow,
 * calling each plain unit's own entry and checking which classes appeared on the palette. Unload
 * reverses this: classes off the palette, Finalize, file closed, place released. The list is
 * shared by all threads under its own lock, while a TPackage takes no lock around its own handle.
 */
#include "vcl/package.h"

#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

#include "packages/elf_loadable.h"
#include "packages/package_image.h"
#include "vcl/exception.h"
#include "vcl/registration.h"

namespace vcl {
namespace {

// One reserved place. The file serves only for error messages; the units are kept so that later
// packages can be compared with them.
struct LoadedEntry {
    std::string name;
    std::string file;
    std::vector<TContainedUnit> units;
};

struct Loaded {
    std::mutex lock;
    std::vector<LoadedEntry> entries;
};

Loaded& LoadedList() {
    // Allocated once and never freed, so that a TPackage destroyed during program exit can still
    // release its entry.
    static Loaded* const loaded = new Loaded;
    return *loaded;
}

using EntryProc = void (*)();

// Checks that nothing of this package conflicts with what is loaded, then reserves its place so
// that two threads cannot load conflicting packages at once.
void Reserve(const TPackageFileInfo& info) {
    const std::string file = info.File.string();
    const TPackageDescription& d = info.Description;
    Loaded& loaded = LoadedList();
    // Held from the first check to the push_back; letting go in between would allow two threads to
    // pass the checks with the same name or unit. Every throw below happens before the list
    // changes.
    const std::lock_guard guard(loaded.lock);
    // Required packages are not loaded on demand: the host has to load them first. The toolkit
    // itself counts as present without an entry.
    for (const std::string& required : d.RequiredPackages) {
        const bool present = required == kToolkitPackageName ||
                             std::any_of(loaded.entries.begin(), loaded.entries.end(),
                                         [&](const LoadedEntry& e) { return e.name == required; });
        if (!present) {
            throw EPackageError("cannot load package " + d.Name() + ": it requires package " +
                                    required + ", which is not loaded",
                                file);
        }
    }
    for (const LoadedEntry& other : loaded.entries) {
        if (other.name == d.Name()) {
            throw EPackageError("cannot load package " + d.Name() +
                                    ": a package of that name is already loaded from " + other.file,
                                file);
        }
        for (const TContainedUnit& unit : d.ContainedUnits) {
            // Start-up units are exempt on both sides, so two packages may each have one of the
            // same name. Any other unit name may occur in only one loaded package.
            if (unit.Role == TUnitRole::StartUp) continue;
            const bool clash = std::any_of(
                other.units.begin(), other.units.end(),
                [&](const auto& u) { return u.Role != TUnitRole::StartUp && u.Name == unit.Name; });
            if (clash) {
                throw EPackageError("cannot load package " + d.Name() + ": it contains unit " +
                                        unit.Name +
                                        ", which is also contained in the loaded package " +
                                        other.name + " (" + other.file + ")",
                                    file);
            }
        }
    }
    loaded.entries.push_back({d.Name(), file, d.ContainedUnits});
}

// Matching by name is enough because Reserve admits a name only once. A name not in the list
// changes nothing.
void Release(const std::string& name) noexcept {
    Loaded& loaded = LoadedList();
    const std::lock_guard guard(loaded.lock);
    std::erase_if(loaded.entries, [&](const LoadedEntry& e) { return e.name == name; });
}

bool Contains(const TPackageDescription& d, std::string_view unit) {
    return std::any_of(d.ContainedUnits.begin(), d.ContainedUnits.end(),
                       [&](const TContainedUnit& u) { return u.Name == unit; });
}

std::string UnitList(const TPackageDescription& d) {
    std::string list;
    // The separator is added only once something is in the list, so units A and B give "A, B" and
    // no units give an empty string.
    for (const TContainedUnit& u : d.ContainedUnits) list += (list.empty() ? "" : ", ") + u.Name;
    return list;
}

std::set<const TClass*> PaletteClasses() {
    std::set<const TClass*> classes;
    for (const TPalettePage& page : PalettePages())
        classes.insert(page.Classes.begin(), page.Classes.end());
    return classes;
}

// A unit's registration entry, UNIT.Register, is called only for the units the description
// names; one for a unit it does not name would leave the palette silently empty.
void CheckRegistrationUnits(const TPackageFileInfo& info) {
    constexpr std::string_view kSuffix = ".Register";
    for (const TPackageExport& e : info.Exports) {
        // The size test drops an export that is just the suffix, which would leave an empty unit
        // name. "Grids.Register" has 14 characters, the suffix 9, so the unit is the first 5,
        // "Grids".
        if (e.Name.size() <= kSuffix.size() || !e.Name.ends_with(kSuffix)) continue;
        const std::string_view unit =
            std::string_view(e.Name).substr(0, e.Name.size() - kSuffix.size());
        // A remainder with a dot in it, as from "A.B.Register", is not taken for a unit and is
        // passed over.
        if (unit.find('.') != std::string_view::npos || Contains(info.Description, unit)) continue;
        throw EPackageError("cannot load package " + info.Description.Name() +
                                ": it registers through " + e.Name +
                                ", but its description contains no unit " + std::string(unit) +
                                " (it contains " + UnitList(info.Description) + ")",
                            info.File.string());
    }
}

// Reads the file once: its description, then whether the dynamic loader may be handed it.
TPackageFileInfo ReadLoadable(const std::filesystem::path& file) {
    const elf::File image = ReadPackageImage(file);
    // Described before the loadable check, so that a refusal below can name the package.
    TPackageFileInfo info = DescribePackageImage(image, file);
    try {
        elf::CheckLoadable(image);
    } catch (const elf::FormatError& error) {
        throw EPackageError("cannot load package " + info.Description.Name() + ": " + error.what(),
                            file.string());
    }
    CheckRegistrationUnits(info);
    return info;
}

}  // namespace

TPackage::TPackage(const std::filesystem::path& file) : info_(ReadLoadable(file)) {
    const std::string fileName = file.string();
    // Stays outside the try block: if the name is already taken, the handler's Release would
    // remove the entry of the other package.
    Reserve(info_);
    try {
        // A path without a slash would send the loader searching; keep it to this file.
        const std::string path = file.has_parent_path() ? fileName : "./" + fileName;
        // RTLD_NOW makes an unresolved symbol fail here instead of at some later call; RTLD_LOCAL
        // keeps the package's symbols from resolving references in files loaded afterwards.
        handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            // dlerror may return null, which must not be appended to a string.
            const char* reason = ::dlerror();
            throw EPackageError("cannot load package " + Name() + ": " +
                                    (reason != nullptr ? reason : "the loader refused it"),
                                fileName);
        }
        const auto initialize = reinterpret_cast<EntryProc>(Symbol("Initialize"));
        // Both entries are required before either runs, so a package that could not be finalized
        // is never initialized.
        if (initialize == nullptr || Symbol("Finalize") == nullptr) {
            throw EPackageError(
                "package " + Name() + " has no load and unload entries (Initialize, Finalize)",
                fileName);
        }
        // The same base address that the package's start-up code enters in the module list.
        Dl_info where{};
        if (::dladdr(reinterpret_cast<const void*>(initialize), &where) != 0) {
            instance_ = where.dli_fbase;
        }
        try {
            initialize();
        } catch (const std::exception& error) {
            // What the package's units raise knows nothing of the file they came from.
            throw EPackageError("package " + Name() + " failed to initialize: " + error.what(),
                                fileName);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the cleanup is
        // done here. The file is closed before the name is released, so the name stays reserved
        // while the file is still open.
        if (handle_ != nullptr) ::dlclose(std::exchange(handle_, nullptr));
        Release(Name());
        throw;
    }
}

// The list entry is keyed by name and simply passes to the new object. The source is left with a
// null handle, so its destructor neither closes the file nor releases the entry.
TPackage::TPackage(TPackage&& other) noexcept
    : info_(std::move(other.info_)),
      handle_(std::exchange(other.handle_, nullptr)),
      instance_(std::exchange(other.instance_, nullptr)) {}

TPackage::~TPackage() {
    try {
        Unload();
    } catch (...) {
        // A failing unit finalization must not take the host down; the file is unloaded anyway.
    }
}

void TPackage::Unload() {
    // Makes a second call, or a call on a moved-from object, do nothing.
    if (handle_ == nullptr) return;
    // Closes and releases when the function is left, whether Finalize returns or throws.
    struct CloseAtEnd {
        TPackage& self;
        ~CloseAtEnd() {
            ::dlclose(std::exchange(self.handle_, nullptr));
            Release(self.Name());
        }
    } closer{*this};
    // Done while the file is still mapped, since the palette holds pointers to the package's
    // classes.
    UnregisterModuleClasses(instance_);
    if (const auto finalize = reinterpret_cast<EntryProc>(Symbol("Finalize"))) finalize();
}

// Null means either that no file is loaded or that the name was not found.
void* TPackage::Symbol(const std::string& name) const noexcept {
    return handle_ != nullptr ? ::dlsym(handle_, name.c_str()) : nullptr;
}

void* TPackage::VersionedSymbol(const std::string& name,
                                const std::string& version) const noexcept {
    return handle_ != nullptr ? ::dlvsym(handle_, name.c_str(), version.c_str()) : nullptr;
}

void TPackage::Register() const {
    const std::string fileName = info_.File.string();
    for (const TContainedUnit& unit : info_.Description.ContainedUnits) {
        if (unit.Role != TUnitRole::Plain) continue;
        const auto reg = reinterpret_cast<EntryProc>(Symbol(unit.Name + ".Register"));
        // A unit without a registration entry is normal and is skipped.
        if (reg == nullptr) continue;
        // A snapshot taken anew for each unit, so that the comparison after the call shows what
        // was added since.
        const std::set<const TClass*> before = PaletteClasses();
        try {
            reg();
        } catch (const EComponentError& error) {
            // The palette's refusal does not know which package asked; the host must say.
            throw EComponentError("package " + Name() + ", unit " + unit.Name + ": " + error.what(),
                                  fileName);
        }
        // What a unit registers belongs to the units the package says it contains.
        for (const TClass* c : PaletteClasses()) {
            // Classes already on the palette pass, as do new ones whose unit the description
            // names. If it lists only Grids, a new class of unit Charts is refused, even though
            // Grids registered it.
            if (before.contains(c) || Contains(info_.Description, c->UnitName())) continue;
            UnregisterModuleClasses(instance_);
            throw EPackageError("package " + Name() + ", unit " + unit.Name +
                                    ": it registers class " + c->ClassName() + " of unit " +
                                    c->UnitName() + ", which its description does not contain (" +
                                    UnitList(info_.Description) + ")",
                                fileName);
        }
    }
}

// Returns a copy in order of reservation. It includes a package whose constructor is still
// running, since the place is reserved before the file is opened.
std::vector<std::string> LoadedPackages() {
    Loaded& loaded = LoadedList();
    const std::lock_guard guard(loaded.lock);
    std::vector<std::string> names;
    for (const LoadedEntry& e : loaded.entries) names.push_back(e.name);
    return names;
}

}  // namespace vcl
