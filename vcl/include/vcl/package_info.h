#pragma once
// What a package file says about itself, read from the file without loading it: its description
// (kind, required packages, contained units), its build options and its exported names.
//
// The description is a small text held in the ELF section ".vcl.packageinfo":
//     vcl-package-description 1
//     kind package
//     use designtime
//     requires vcl30
//     contains hgmpanel main
//     contains HGM
//     contains VclInit startup
// One entry per line; "use" is designtime, runtime or designtime,runtime; "requires" and
// "contains" may repeat and keep their order; exactly one unit is "main", at most one "startup".
// The build options are free text in ".vcl.packageoptions", for tools only.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

enum class TUnitRole { Plain, Main, StartUp };

struct TContainedUnit {
    std::string Name;
    TUnitRole Role = TUnitRole::Plain;
    bool operator==(const TContainedUnit&) const = default;
};

struct TPackageDescription {
    bool DesignTime = false;
    bool RunTime = false;
    std::vector<std::string> RequiredPackages;
    std::vector<TContainedUnit> ContainedUnits;

    // The main unit's name, which is the package's name.
    const std::string& Name() const;
    // "package, design time only", "package, run time only" or "package, design and run time".
    std::string KindText() const;
};

struct TPackageExport {
    std::string Name;
    std::string Version;  // empty when unversioned
    bool DefaultVersion = true;
    bool operator==(const TPackageExport&) const = default;
};

struct TPackageFileInfo {
    std::filesystem::path File;
    TPackageDescription Description;
    std::string Options;
    std::vector<TPackageExport> Exports;  // defined global dynamic symbols, in table order
    std::vector<std::string> NeededLibraries;
};

inline constexpr std::string_view kPackageInfoSection = ".vcl.packageinfo";
inline constexpr std::string_view kPackageOptionsSection = ".vcl.packageoptions";
inline constexpr std::size_t kMaxPackageInfoSize = 64 * 1024;

// Parses the text form; throws EPackageError with the line and the fault.
TPackageDescription ParsePackageDescription(std::string_view text);

// Reads a package file; throws EPackageError "FILE: not a package: REASON" for anything that is
// not a shared object carrying a sound description.
TPackageFileInfo ReadPackageFile(const std::filesystem::path& file);
// The same for the bytes of a file already read; `file` names it in messages.
TPackageFileInfo ReadPackageBytes(std::vector<std::uint8_t> bytes,
                                  const std::filesystem::path& file);

}  // namespace vcl
