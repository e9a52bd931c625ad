/*
 * Carries out the host's three commands on package files, each as text lines or as one JSON
 * object. Info works from what vcl::ReadPackageFile returns, while Palette and Place load through
 * a LoadedSet, register the classes, gather their results as strings or JSON text, and let the
 * set's scope end. After that scope a Leftovers takes the toolkit's counts, and its Check turns a
 * count other than zero into an exception. The order matters: whatever needs package code or class
 * objects has to happen inside the scope, and the counting after it.
 */
#include "commands.h"

#include <algorithm>
#include <memory>
#include <tuple>

#include "component_tree.h"
#include "form_page.h"
#include "json_writer.h"
#include "vcl/component.h"
#include "vcl/control.h"
#include "vcl/exception.h"
#include "vcl/form.h"
#include "vcl/module.h"
#include "vcl/package.h"
#include "vcl/registration.h"

namespace designer {
namespace {

// A unit "Grids" reads "Grids (main)", "Grids (start-up)" or, for Plain, just "Grids". With no
// default label, a compiler can warn here when a role is added.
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

const char* RoleName(vcl::TUnitRole role) {
    switch (role) {
        case vcl::TUnitRole::Main:
            return "main";
        case vcl::TUnitRole::StartUp:
            return "startup";
        case vcl::TUnitRole::Plain:
            break;
    }
    return "unit";
}

// The separator goes before each part but the first, so an empty list gives an empty string and a
// single part comes out alone.
std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
    return out;
}

void Strings(tools::JsonWriter& json, const std::vector<std::string>& texts) {
    json.BeginArray();
    for (const std::string& text : texts) json.String(text);
    json.EndArray();
}

// Packages loaded in order and unloaded in reverse, also when a later one is refused.
class LoadedSet {
  public:
    explicit LoadedSet(const StepReport& step) : step_(step) {}
    LoadedSet(const LoadedSet&) = delete;
    LoadedSet& operator=(const LoadedSet&) = delete;
    ~LoadedSet() { UnloadAll(); }

    // Reports first and loads second, so that a crash while loading leaves Loading as the last
    // step told. When the TPackage constructor throws, nothing is added and the destructor unloads
    // the packages loaded before it. The returned reference lasts until the next Load, since a
    // growing vector may move its elements.
    vcl::TPackage& Load(const std::filesystem::path& file) {
        step_(file, Step::Loading, "");
        return packages_.emplace_back(file);
    }
    // Pops from the back one by one because clearing a vector promises no reverse order. The file
    // name is read before pop_back destroys the package that holds it. An exception from step_
    // would end the process here, as the method is noexcept.
    void UnloadAll() noexcept {
        while (!packages_.empty()) {
            step_(packages_.back().Info().File, Step::Unloading, "");
            packages_.pop_back();
        }
    }

  private:
    // A reference, so the caller's StepReport must outlive the set: the destructor still calls it.
    const StepReport& step_;
    std::vector<vcl::TPackage> packages_;
};

void Register(const vcl::TPackage& package, const StepReport& step) {
    step(package.Info().File, Step::Registering, "");
    package.Register();
}

// The palette by name: class objects go with their package, the names stay for the report.
struct PageNames {
    std::string page;
    std::vector<std::string> classes;
};

// Call this while the packages are loaded: it follows pointers to their class objects and copies
// the names out, in the order PalettePages gives.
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

// The member initialisers take the counts at the moment an object is made. Make one after the
// LoadedSet has gone out of scope; inside it, the loaded packages would still be in the toolkit's
// books.
struct Leftovers {
    std::size_t modules = vcl::ModuleCount();
    std::size_t components = vcl::LiveComponentCount();
    void Write(tools::JsonWriter& json) const {
        json.BeginObject();
        json.Key("modules").Int(static_cast<std::int64_t>(modules));
        json.Key("liveComponents").Int(static_cast<std::int64_t>(components));
        json.EndObject();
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

void Info(const std::filesystem::path& package, bool json, Report& report) {
    const vcl::TPackageFileInfo info = vcl::ReadPackageFile(package);
    const vcl::TPackageDescription& d = info.Description;
    if (json) {
        tools::JsonWriter out;
        out.BeginObject();
        out.Key("file").String(package.string());
        out.Key("package").String(d.Name());
        out.Key("kind").String(d.KindText());
        out.Key("designTime").Bool(d.DesignTime);
        out.Key("runTime").Bool(d.RunTime);
        out.Key("requires");
        Strings(out, d.RequiredPackages);
        out.Key("contains").BeginArray();
        for (const auto& unit : d.ContainedUnits) {
            out.BeginObject();
            out.Key("name").String(unit.Name);
            out.Key("role").String(RoleName(unit.Role));
            out.EndObject();
        }
        out.EndArray();
        out.Key("needed");
        Strings(out, info.NeededLibraries);
        out.Key("options").String(info.Options);
        out.Key("exports").BeginArray();
        for (const auto& e : info.Exports) {
            out.BeginObject();
            out.Key("name").String(e.Name);
            out.Key("version").String(e.Version);
            out.Key("default").Bool(e.DefaultVersion);
            out.EndObject();
        }
        out.EndArray();
        out.EndObject();
        report.text += out.Text() + "\n";
        return;
    }
    std::vector<std::string> units;
    for (const auto& unit : d.ContainedUnits) units.push_back(UnitText(unit));
    std::string& out = report.text;
    out += "package: " + d.Name() + "\n";
    out += "file: " + package.string() + "\n";
    out += "kind: " + d.KindText() + "\n";
    out += "requires: " + Joined(d.RequiredPackages, ", ") + "\n";
    out += "contains: " + Joined(units, ", ") + "\n";
    out += "exports (" + std::to_string(info.Exports.size()) + "):\n";
    // By name, so that the list reads the same whatever order the linker chose.
    auto exports = info.Exports;
    // Compares versions as text when the names are equal, so "Init" with version "10" comes before
    // "Init" with version "9". The JSON form above skips this sort and keeps the order of
    // info.Exports.
    std::sort(exports.begin(), exports.end(), [](const auto& a, const auto& b) {
        return std::tie(a.Name, a.Version) < std::tie(b.Name, b.Version);
    });
    for (const auto& e : exports) {
        out += "  " + e.Name;
        if (!e.DefaultVersion) out += "  (version " + e.Version + ")";
        out += '\n';
    }
}

void Palette(const std::vector<std::filesystem::path>& packages, bool json, const StepReport& step,
             Report& report) {
    // Both lists hold copies, because they are read after the set below has unloaded the packages
    // they came from.
    std::vector<PageNames> pages;
    std::vector<std::pair<std::string, std::string>> loaded;  // file, package
    {
        LoadedSet set(step);
        for (const auto& file : packages) {
            const vcl::TPackage& package = set.Load(file);
            Register(package, step);
            loaded.emplace_back(file.string(), package.Name());
        }
        pages = PaletteNames();
    }
    const Leftovers left;
    if (json) {
        tools::JsonWriter out;
        out.BeginObject();
        out.Key("packages").BeginArray();
        for (const auto& [file, name] : loaded) {
            out.BeginObject();
            out.Key("file").String(file);
            out.Key("package").String(name);
            out.EndObject();
        }
        out.EndArray();
        out.Key("palette").BeginArray();
        for (const PageNames& page : pages) {
            out.BeginObject();
            out.Key("page").String(page.page);
            out.Key("classes");
            Strings(out, page.classes);
            out.EndObject();
        }
        out.EndArray();
        out.Key("leftAfterUnload");
        left.Write(out);
        out.EndObject();
        report.text += out.Text() + "\n";
    } else {
        for (const std::string& line : PageLines(pages)) report.text += line + "\n";
    }
    // Comes last so that the report is already filled when it throws. The text form prints no
    // counts here, so a leftover shows through this exception alone.
    left.Check();
}

void Place(const PlaceRequest& request, const StepReport& step, Report& report) {
    const std::string file = request.package.string();
    std::string tree;
    // The tree is written while the form lives; what is left after unloading comes after it.
    tools::JsonWriter json;
    {
        LoadedSet set(step);
        const vcl::TPackage& loaded = set.Load(request.package);
        Register(loaded, step);
        const vcl::TClass* cls = vcl::FindRegisteredClass(request.className);
        if (cls == nullptr) {
            // The names are copied into the message before the throw unwinds the scope and unloads
            // the package.
            const auto lines = PageLines(PaletteNames());
            throw vcl::EComponentError(
                file + ": class " + request.className +
                " is not registered on the palette (it offers " +
                (lines.empty() ? std::string("nothing") : Joined(lines, "; ")) + ")");
        }
        step(request.package, Step::Placing, cls->ClassName());
        // Declared after the set and so destroyed before it: the form frees the placed component
        // while the package with that component's code is still loaded.
        const auto form = std::make_unique<vcl::TForm>(nullptr);
        form->SetName("Form1");
        vcl::TComponent* placed = cls->Create(form.get());
        std::string name = cls->ClassName();
        // TButton becomes Button1. The size test keeps a class called just "T" as T1, since
        // stripping it would leave "1", which is no identifier.
        if (name.size() > 1 && name[0] == 'T') name.erase(0, 1);
        placed->SetName(name + "1");
        // The owner passed to Create governs lifetime, the parent governs where a control is
        // shown. A component that is not a TControl skips this and appears in the component tree
        // without a parent.
        if (auto* control = dynamic_cast<vcl::TControl*>(placed)) control->SetParent(form.get());
        if (request.json) {
            // This object stays open past the end of the scope, because the tree needs the live
            // form and the counts need it gone. The second JSON branch below adds the counts and
            // closes it.
            json.BeginObject();
            json.Key("package").String(file);
            json.Key("placed").String(placed->ClassName());
            json.Key("form");
            WriteComponentTree(*form, json);
        } else {
            tree = ComponentTreeText(*form);
        }
        if (request.page) report.page = FormPage(*form, {file, loaded.Name(), placed->ClassName()});
    }
    const Leftovers left;
    if (request.json) {
        json.Key("leftAfterUnload");
        left.Write(json);
        json.EndObject();
        report.text += json.Text() + "\n";
    } else {
        report.text += tree + left.Text() + "\n";
    }
    left.Check();
}

}  // namespace designer
