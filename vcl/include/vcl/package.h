#pragma once
// Loading a package into a host. A TPackage reads the file's description first and refuses,
// before any of the package's code runs, a file that is not a package, one that the dynamic
// loader could not read safely (see packages/elf_loadable.h), one that exports a registration
// entry "UNIT.Register" for a unit its description does not contain, a package whose required
// packages are not present, and one that contains a unit that an already loaded package
// contains. It then loads the file, resolves its entries and calls its load entry
// ("Initialize"); a failure there is refused as EPackageError naming the file, and the file is
// unloaded again. Destroying it takes the package's classes off the palette, calls the unload
// entry ("Finalize") and unloads the file.
//
// A required package is present when it is the toolkit itself (vcl30) or a package that this
// host has loaded. Start-up units are private to each package and never conflict.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/package_info.h"

namespace vcl {

inline constexpr std::string_view kToolkitPackageName = "vcl30";

class TPackage {
  public:
    // Raises EPackageError naming the file and the fault.
    explicit TPackage(const std::filesystem::path& file);
    TPackage(TPackage&& other) noexcept;
    TPackage& operator=(TPackage&&) = delete;
    TPackage(const TPackage&) = delete;
    TPackage& operator=(const TPackage&) = delete;
    ~TPackage();

    const TPackageFileInfo& Info() const noexcept { return info_; }
    const std::string& Name() const noexcept { return info_.Description.Name(); }
    const void* Instance() const noexcept { return instance_; }

    // The address of an export, or null when the package has none of this name (and version).
    void* Symbol(const std::string& name) const noexcept;
    void* VersionedSymbol(const std::string& name, const std::string& version) const noexcept;

    // Calls "UNIT.Register" for each contained unit that exports one, in unit order. A palette
    // refusal (EComponentError) passes on with the file, the package and the unit named. A unit
    // that registers a class of a unit the description does not contain is refused
    // (EPackageError naming the class and its unit), and the package's classes leave the palette.
    void Register() const;

    // Unloads now instead of at destruction; a second call does nothing.
    void Unload();

  private:
    TPackageFileInfo info_;
    void* handle_ = nullptr;
    const void* instance_ = nullptr;
};

// Names of the packages loaded through TPackage, in load order.
std::vector<std::string> LoadedPackages();

}  // namespace vcl
