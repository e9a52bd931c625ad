#include "commands.h"

#include <algorithm>
#include <memory>
#include <tuple>

#include "component_tree.h"
#include "json.h"
#include "vcl/component.h"
#include "vcl/control.h"
#include "vcl/exception.h"
#include "vcl/form.h"
#include "vcl/module.h"
#include "vcl/package.h"
#include "vcl/registration.h"

namespace designer {
namespace {

std::string UnitText(const vcl::TContainedUnit& unit) {
    switch (unit.Role) {
        case vcl::TUnitRole::Main:
            return unit.Name + " (main)";
        case vcl::TUnitRole::StartUp:
            return unit.Name + " (start-up)";
        case vcl::TUnitRole::Plain:
            break;
    }
    return unit.Name;
}

std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
    return out;
}

// Packages loaded in order and unloaded in reverse, also when a later one is refused.
class LoadedSet {
  public:
    LoadedSet() = default;
    LoadedSet(const LoadedSet&) = delete;
    LoadedSet& operator=(const LoadedSet&) = delete;
    ~LoadedSet() { UnloadAll(); }

    vcl::TPackage& Load(const std::filesystem::path& file) { return packages_.emplace_back(file); }
    void UnloadAll() noexcept {
        while (!packages_.empty()) packages_.pop_back();
    }
    std::vector<vcl::TPackage>& Packages() { return packages_; }

  private:
    std::vector<vcl::TPackage> packages_;
};

// The palette by name: class objects go with their package, the names stay for the report.
struct PageNames {
    std::string page;
    std::vector<std::string> classes;
};

std::vector<PageNames> PaletteNames() {
    std::vector<PageNames> pages;
    for (const vcl::TPalettePage& page : vcl::PalettePages()) {
        PageNames names{page.Name, {}};
        for (const vcl::TClass* c : page.Classes) names.classes.push_back(c->ClassName());
        pages.push_back(std::move(names));
    }
    return pages;
}

std::vector<std::string> PageLines(const std::vector<PageNames>& pages) {
    std::vector<std::string> lines;
    for (const PageNames& page : pages)
        lines.push_back(page.page + ": " + Joined(page.classes, ", "));
    return lines;
}

std::string PagesJson(const std::vector<PageNames>& pages) {
    std::vector<std::string> items;
    for (const PageNames& page : pages) {
        items.push_back("{\"page\": " + JsonString(page.page) +
                        ", \"classes\": " + JsonStrings(page.classes) + "}");
    }
    return JsonList(items);
}

struct Leftovers {
    std::size_t modules = vcl::ModuleCount();
    std::size_t components = vcl::LiveComponentCount();
    std::string Json() const {
        return "{\"modules\": " + std::to_string(modules) +
               ", \"liveComponents\": " + std::to_string(components) + "}";
    }
    std::string Text() const {
        return "after unload: " + std::to_string(modules) + " modules, " +
               std::to_string(components) + " live components";
    }
    // A package that leaves something behind makes the host unsound: report it as a failure.
    void Check() const {
        if (modules != 0 || components != 0) throw vcl::EPackageError(Text() + ", expected none");
    }
};

}  // namespace

void Info(const std::filesystem::path& package, bool json, std::ostream& out) {
    const vcl::TPackageFileInfo info = vcl::ReadPackageFile(package);
    const vcl::TPackageDescription& d = info.Description;
    std::vector<std::string> units;
    for (const auto& unit : d.ContainedUnits) units.push_back(UnitText(unit));
    if (json) {
        std::vector<std::string> unitItems;
        for (const auto& unit : d.ContainedUnits) {
            const char* role = unit.Role == vcl::TUnitRole::Main      ? "main"
                               : unit.Role == vcl::TUnitRole::StartUp ? "startup"
                                                                      : "unit";
            unitItems.push_back("{\"name\": " + JsonString(unit.Name) +
                                ", \"role\": " + JsonString(role) + "}");
        }
        std::vector<std::string> exports;
        for (const auto& e : info.Exports) {
            exports.push_back("{\"name\": " + JsonString(e.Name) +
                              ", \"version\": " + JsonString(e.Version) +
                              ", \"default\": " + (e.DefaultVersion ? "true" : "false") + "}");
        }
        out << "{\"file\": " << JsonString(package.string())
            << ", \"package\": " << JsonString(d.Name())
            << ", \"kind\": " << JsonString(d.KindText())
            << ", \"designTime\": " << (d.DesignTime ? "true" : "false")
            << ", \"runTime\": " << (d.RunTime ? "true" : "false")
            << ", \"requires\": " << JsonStrings(d.RequiredPackages)
            << ", \"contains\": " << JsonList(unitItems)
            << ", \"needed\": " << JsonStrings(info.NeededLibraries)
            << ", \"options\": " << JsonString(info.Options)
            << ", \"exports\": " << JsonList(exports) << "}\n";
        return;
    }
    out << "package: " << d.Name() << '\n'
        << "file: " << package.string() << '\n'
        << "kind: " << d.KindText() << '\n'
        << "requires: " << Joined(d.RequiredPackages, ", ") << '\n'
        << "contains: " << Joined(units, ", ") << '\n'
        << "exports (" << info.Exports.size() << "):\n";
    // By name, so that the list reads the same whatever order the linker chose.
    auto exports = info.Exports;
    std::sort(exports.begin(), exports.end(), [](const auto& a, const auto& b) {
        return std::tie(a.Name, a.Version) < std::tie(b.Name, b.Version);
    });
    for (const auto& e : exports) {
        out << "  " << e.Name;
        if (!e.DefaultVersion) out << "  (version " << e.Version << ")";
        out << '\n';
    }
}

void Palette(const std::vector<std::filesystem::path>& packages, bool json, std::ostream& out) {
    std::vector<PageNames> pages;
    std::vector<std::string> loaded;
    {
        LoadedSet set;
        for (const auto& file : packages) {
            vcl::TPackage& package = set.Load(file);
            package.Register();
            loaded.push_back("{\"file\": " + JsonString(file.string()) +
                             ", \"package\": " + JsonString(package.Name()) + "}");
        }
        pages = PaletteNames();
    }
    const Leftovers left;
    if (json) {
        out << "{\"packages\": " << JsonList(loaded) << ", \"palette\": " << PagesJson(pages)
            << ", \"leftAfterUnload\": " << left.Json() << "}\n";
    } else {
        for (const std::string& line : PageLines(pages)) out << line << '\n';
    }
    left.Check();
}

void Place(const std::filesystem::path& package, const std::string& className, bool json,
           std::ostream& out) {
    std::string tree;
    std::string placedClass;
    {
        LoadedSet set;
        vcl::TPackage& loaded = set.Load(package);
        loaded.Register();
        const vcl::TClass* cls = vcl::FindRegisteredClass(className);
        if (cls == nullptr) {
            const auto lines = PageLines(PaletteNames());
            throw vcl::EComponentError(
                package.string() + ": class " + className +
                " is not registered on the palette (it offers " +
                (lines.empty() ? std::string("nothing") : Joined(lines, "; ")) + ")");
        }
        const auto form = std::make_unique<vcl::TForm>(nullptr);
        form->SetName("Form1");
        vcl::TComponent* placed = cls->Create(form.get());
        std::string name = cls->ClassName();
        if (name.size() > 1 && name[0] == 'T') name.erase(0, 1);
        placed->SetName(name + "1");
        if (auto* control = dynamic_cast<vcl::TControl*>(placed)) control->SetParent(form.get());
        placedClass = placed->ClassName();
        tree = json ? ComponentTreeJson(*form) : ComponentTreeText(*form);
    }
    const Leftovers left;
    if (json) {
        out << "{\"package\": " << JsonString(package.string())
            << ", \"placed\": " << JsonString(placedClass) << ", \"form\": " << tree
            << ", \"leftAfterUnload\": " << left.Json() << "}\n";
    } else {
        out << tree << left.Text() << '\n';
    }
    left.Check();
}

}  // namespace designer
