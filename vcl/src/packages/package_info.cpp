/*
 * Turns the description text embedded in an ELF shared object into package metadata. A read runs
 * in two steps: the bytes become an elf::File, then Describe checks the file type, pulls out the
 * description section, hands its text to ParsePackageDescription and adds options, exports and
 * needed libraries. The parser walks the text line by line and judges the required entries once
 * the text has ended. Both steps pass through NotAPackage, which gives format and description
 * errors one EPackageError form that carries the file.
 */
#include "vcl/package_info.h"

#include <elf.h>

#include <algorithm>
#include <sstream>

#include "packages/elf_file.h"
#include "packages/package_image.h"
#include "vcl/ascii_text.h"
#include "vcl/exception.h"

namespace vcl {
namespace {

constexpr std::string_view kHeader = "vcl-package-description 1";

// The words are views into line, so they stay valid just as long as the text being parsed.
// Carriage return counts as a blank, which lets entries end in CR LF.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t begin = line.find_first_not_of(" \t\r", at);
        if (begin == std::string_view::npos) break;
        // With no blank after the word, find_first_of gives npos, the largest size_t, so min ends
        // the word at the end of the line.
        const std::size_t end = std::min(line.find_first_of(" \t\r", begin), line.size());
        words.push_back(line.substr(begin, end - begin));
        at = end;
    }
    return words;
}

[[noreturn]] void Fault(int line, const std::string& what) {
    throw EPackageError("description line " + std::to_string(line) + ": " + what);
}

}  // namespace

// ParsePackageDescription guarantees one main unit; a description filled in some other way may
// have none, and the static empty string then gives the returned reference something to refer to.
const std::string& TPackageDescription::Name() const {
    static const std::string none;
    for (const TContainedUnit& unit : ContainedUnits) {
        if (unit.Role == TUnitRole::Main) return unit.Name;
    }
    return none;
}

std::string TPackageDescription::KindText() const {
    if (DesignTime && RunTime) return "package, design and run time";
    if (DesignTime) return "package, design time only";
    return "package, run time only";
}

TPackageDescription ParsePackageDescription(std::string_view text) {
    TPackageDescription result;
    bool sawKind = false;
    bool sawUse = false;
    int lineNumber = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        // The last line may lack a newline: end is then the text's size and at moves one past it,
        // which stops the loop. A final newline adds no extra line.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        const auto words = Words(line);
        if (lineNumber == 1) {
            // The header is compared byte for byte, so surrounding blanks, which later lines
            // allow, are refused here.
            if (line != kHeader)
                throw EPackageError("the description does not begin with \"" +
                                    std::string(kHeader) + "\"");
            continue;
        }
        if (words.empty()) continue;
        const std::string_view key = words[0];
        if (key == "kind") {
            if (words.size() != 2 || words[1] != "package")
                Fault(lineNumber, "kind must be package");
            sawKind = true;
        } else if (key == "use") {
            if (words.size() != 2) Fault(lineNumber, "use takes one value");
            const std::string_view use = words[1];
            // The value is a single word: "designtime,runtime" sets both flags, whereas the
            // reverse order or a blank after the comma is refused. A repeated use line overwrites
            // the earlier one.
            result.DesignTime = use == "designtime" || use == "designtime,runtime";
            result.RunTime = use == "runtime" || use == "designtime,runtime";
            if (!result.DesignTime && !result.RunTime) {
                Fault(lineNumber, "unknown use '" + std::string(use) + "'");
            }
            sawUse = true;
        } else if (key == "requires") {
            if (words.size() != 2 || !IsAsciiIdentifier(words[1])) {
                Fault(lineNumber, "requires takes one package name");
            }
            result.RequiredPackages.emplace_back(words[1]);
        } else if (key == "contains") {
            if (words.size() < 2 || words.size() > 3 || !IsAsciiIdentifier(words[1])) {
                Fault(lineNumber, "contains takes a unit name and an optional role");
            }
            TContainedUnit unit{std::string(words[1]), TUnitRole::Plain};
            if (words.size() == 3) {
                if (words[2] == "main") {
                    unit.Role = TUnitRole::Main;
                } else if (words[2] == "startup") {
                    unit.Role = TUnitRole::StartUp;
                } else {
                    Fault(lineNumber, "unknown unit role '" + std::string(words[2]) + "'");
                }
            }
            for (const TContainedUnit& other : result.ContainedUnits) {
                if (other.Name == unit.Name)
                    Fault(lineNumber, "unit " + unit.Name + " is listed twice");
            }
            result.ContainedUnits.push_back(std::move(unit));
        } else {
            Fault(lineNumber, "unknown entry '" + std::string(key) + "'");
        }
    }
    // lineNumber stays 0 only for empty text; a lone newline fails on the header instead.
    if (lineNumber == 0) throw EPackageError("the description is empty");
    if (!sawKind) throw EPackageError("the description names no kind");
    if (!sawUse) throw EPackageError("the description names no use");
    // Roles can be counted only when the whole list is known, so these faults carry no line
    // number. Without the check for one main unit, Name could return the empty string or pick the
    // first of several.
    const auto roles = [&](TUnitRole role) {
        return std::count_if(result.ContainedUnits.begin(), result.ContainedUnits.end(),
                             [&](const TContainedUnit& u) { return u.Role == role; });
    };
    if (roles(TUnitRole::Main) != 1)
        throw EPackageError("the description must mark exactly one main unit");
    if (roles(TUnitRole::StartUp) > 1)
        throw EPackageError("the description marks more than one start-up unit");
    return result;
}

namespace {

TPackageFileInfo Describe(const elf::File& image, const std::filesystem::path& file) {
    if (image.FileType() != ET_DYN) throw elf::FormatError("not a shared object");
    const elf::Section* info = image.FindSection(kPackageInfoSection);
    if (info == nullptr) throw elf::FormatError("it carries no package description");
    // An SHT_NOBITS section has a size but occupies no space in the file, so there is no text to
    // read.
    if (info->type == SHT_NOBITS) throw elf::FormatError("its description section holds no bytes");
    if (info->size > kMaxPackageInfoSize) throw elf::FormatError("its description is too large");
    const auto text = image.Contents(*info);
    std::string_view description(reinterpret_cast<const char*>(text.data()), text.size());
    // The compiler stores the text as a C string; its terminator is not part of the text.
    while (!description.empty() && description.back() == '\0') description.remove_suffix(1);

    TPackageFileInfo result;
    result.File = file;
    result.Description = ParsePackageDescription(description);
    // The options section may be absent, and the string then stays empty.
    if (const elf::Section* options = image.FindSection(kPackageOptionsSection)) {
        if (options->size > kMaxPackageInfoSize)
            throw elf::FormatError("its options are too large");
        const auto bytes = image.Contents(*options);
        result.Options.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        while (!result.Options.empty() && result.Options.back() == '\0') result.Options.pop_back();
    }
    for (const elf::DynamicSymbol& symbol : image.DynamicSymbols()) {
        // The linker's version-definition symbols are bookkeeping, not exports.
        if (!symbol.defined || !symbol.global || symbol.absolute) continue;
        result.Exports.push_back({symbol.name, symbol.version, symbol.defaultVersion});
    }
    result.NeededLibraries = image.NeededLibraries();
    return result;
}

// A reader's fault in the file, or in the description, refused as "FILE: not a package".
template <typename Step>
auto NotAPackage(const std::filesystem::path& file, Step step) {
    // Both handlers keep the original reason and add the file. Other exceptions, such as
    // std::bad_alloc, pass through unchanged.
    try {
        return step();
    } catch (const elf::FormatError& error) {
        throw EPackageError(std::string("not a package: ") + error.what(), file.string());
    } catch (const EPackageError& error) {
        throw EPackageError("not a package: " + error.Reason(), file.string());
    }
}

}  // namespace

elf::File ReadPackageImage(const std::filesystem::path& file) {
    return NotAPackage(file, [&] { return elf::File::Read(file); });
}

TPackageFileInfo DescribePackageImage(const elf::File& image, const std::filesystem::path& file) {
    return NotAPackage(file, [&] { return Describe(image, file); });
}

TPackageFileInfo ReadPackageFile(const std::filesystem::path& file) {
    // Reading and describing are each wrapped once, so a message gets a single "not a package"
    // prefix.
    return DescribePackageImage(ReadPackageImage(file), file);
}

TPackageFileInfo ReadPackageBytes(std::vector<std::uint8_t> bytes,
                                  const std::filesystem::path& file) {
    // The bytes move into the image, which lives until DescribePackageImage has returned. Nothing
    // is opened here: file just labels the result and its errors.
    return DescribePackageImage(NotAPackage(file, [&] { return elf::File(std::move(bytes)); }),
                                file);
}

}  // namespace vcl
