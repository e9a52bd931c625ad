// Reading a package file without loading it: the exported names, the needed libraries, the
// description, and the refusal of files that are not packages (with the reason).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "case_name.h"
#include "package_paths.h"
#include "temp_folder.h"
#include "vcl/exception.h"
#include "vcl/package_info.h"

namespace packages_test {
namespace {

using Export = std::tuple<std::string, std::string>;  // name, version when not the default

// Three of the names carry the package's own unit, such as "hgmpanel.@PackageLoad"; the rest are
// the same in both editions. The two control classes appear twice, once under the default version
// and once under VCLTYPEINFO, which is why the version is part of the key.
std::set<Export> ExpectedExports(const std::string& unit) {
    return {{"Initialize", ""},
            {unit + ".@PackageLoad", ""},
            {"Finalize", ""},
            {unit + ".@PackageUnload", ""},
            {"@GetPackageInfoTable", ""},
            {unit + ".@GetPackageInfoTable", ""},
            {"HGM.HGM", ""},
            {"HGM.Finalization", ""},
            {"HGM.Register", ""},
            {"HGM.TNewGradStyle", ""},
            {"HGM.THistoGram", ""},
            {"HGM.THistoGram", "VCLTYPEINFO"},
            {"HGM.THistoGram.MakeGradation", ""},
            {"HGM.THistoGram.GetBMPInfo", ""},
            {"HGM.THistoGram.GetHistoGram", ""},
            {"HGM.THistoGram.GetRGBCount", ""},
            {"HGM.THistoGramControl", ""},
            {"HGM.THistoGramControl", "VCLTYPEINFO"},
            {"HGM.THistoGramControl.Create", ""},
            {"HGM.THistoGramControl.Destroy", ""}};
}

// The unit is both the prefix of the package's own exports and the main unit expected in its
// description.
const struct Edition {
    std::string file;
    std::string unit;
} kEditionRows[] = {{kHgmPanel, "hgmpanel"}, {kHgmBasic, "hgmbasic"}};

TEST(PackageFile, ExportsExactlyTheTwentyNames) {
    for (const Edition& e : kEditionRows) {
        const vcl::TPackageFileInfo info = vcl::ReadPackageFile(e.file);
        // A multiset keeps duplicates, so a name exported twice under one version shows up as a
        // difference instead of merging into one entry.
        std::multiset<Export> found;
        for (const vcl::TPackageExport& x : info.Exports) {
            found.insert({x.Name, x.DefaultVersion ? "" : x.Version});
        }
        EXPECT_EQ(info.Exports.size(), 20u);
        const auto expected = ExpectedExports(e.unit);
        EXPECT_EQ(found, std::multiset<Export>(expected.begin(), expected.end())) << e.file;
    }
}

// The same count seen by the system's own tool, independent of our reader.
TEST(PackageFile, ReadelfSeesTheSameDefinedSymbols) {
    for (const Edition& e : kEditionRows) {
        // -W stops readelf from shortening long names. Its error output is dropped, so a system
        // without the tool simply yields no lines, which the skip below catches.
        const std::string command = "readelf --dyn-syms -W '" + e.file + "' 2>/dev/null";
        // pclose runs on every way out of the loop body, including a failed assertion and the
        // skip.
        const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        ASSERT_NE(pipe, nullptr);
        std::set<std::string> defined;
        char line[1024];
        while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
            std::istringstream fields(line);
            std::string num, value, size, type, bind, vis, ndx, name;
            // A symbol row has eight columns. Blank lines and the table's title have fewer and
            // fail to parse.
            if (!(fields >> num >> value >> size >> type >> bind >> vis >> ndx >> name)) continue;
            // UND rows are imports and ABS rows include the version names themselves. "Ndx" is the
            // heading line, which also has eight columns and so passes the test above.
            if (ndx == "UND" || ndx == "ABS" || ndx == "Ndx" || bind == "LOCAL") continue;
            defined.insert(name);
        }
        // The skip leaves the whole test, not just this edition.
        if (defined.empty()) GTEST_SKIP() << "readelf is not available";
        std::set<std::string> expected;
        for (const auto& [name, version] : ExpectedExports(e.unit)) {
            // readelf writes "@@" before a default version and "@" before any other:
            // "HGM.HGM@@VCLPACKAGE" but "HGM.THistoGram@VCLTYPEINFO".
            expected.insert(name + (version.empty() ? "@@VCLPACKAGE" : "@" + version));
        }
        EXPECT_EQ(defined, expected);
    }
}

TEST(PackageFile, NeedsTheToolkitAndNotTheOtherEdition) {
    for (const Edition& e : kEditionRows) {
        const vcl::TPackageFileInfo info = vcl::ReadPackageFile(e.file);
        const std::set<std::string> needed(info.NeededLibraries.begin(),
                                           info.NeededLibraries.end());
        // The toolkit by its soname (libvcl30.so.MAJOR), as the dynamic loader looks it up.
        EXPECT_TRUE(needed.contains(VCL30_SONAME)) << VCL30_SONAME;
        // Neither file name may appear, so an edition can be loaded without the other being
        // present.
        EXPECT_FALSE(needed.contains("hgmpanel.so") || needed.contains("hgmbasic.so"));
        const vcl::TPackageDescription& d = info.Description;
        EXPECT_TRUE(d.DesignTime);
        EXPECT_FALSE(d.RunTime);
        EXPECT_EQ(d.RequiredPackages, std::vector<std::string>{"vcl30"});
        // Compared as a list, so the order of the units counts as well as their roles.
        const std::vector<vcl::TContainedUnit> units = {{e.unit, vcl::TUnitRole::Main},
                                                        {"HGM", vcl::TUnitRole::Plain},
                                                        {"VclInit", vcl::TUnitRole::StartUp}};
        EXPECT_EQ(d.ContainedUnits, units);
        EXPECT_NE(info.Options.find("edition "), std::string::npos);
    }
}

// Reading the file fails with "FILE: not a package: " and the reason.
void ExpectNotAPackage(const std::filesystem::path& file, const std::string& what,
                       const std::string& reason) {
    // Only EPackageError is caught. Any other exception leaves the function and fails the test, so
    // a refusal of the wrong type is not accepted.
    try {
        vcl::ReadPackageFile(file);
        ADD_FAILURE() << what << ": accepted";
    } catch (const vcl::EPackageError& error) {
        const std::string message = error.what();
        // The message must begin with the path; the reason may stand anywhere after it.
        EXPECT_EQ(message.rfind(file.string() + ": not a package: ", 0), 0u) << message;
        EXPECT_NE(message.find(reason), std::string::npos) << what << ": " << message;
    }
}

// The damage function receives the intact bytes and returns the complete content of the file to
// write, so it can patch, shorten or replace them.
struct DamageRow {
    std::string name;
    std::function<std::string(const std::string& good)> damage;  // of the package's bytes
    std::string reason;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the row's raw
// bytes.
void PrintTo(const DamageRow& row, std::ostream* out) {
    *out << row.name;
}

// Damaged copies of a real package, each refused with its own reason and no crash.
class DamagedPackageFile : public ::testing::TestWithParam<DamageRow> {};

// The package is read afresh for each row, so one row's damage never reaches another.
TEST_P(DamagedPackageFile, IsNotAPackage) {
    const fixtures::TempFolder dir;
    const auto file = dir.Write("damaged.so", GetParam().damage(ReadBytes(kHgmPanel)));
    ExpectNotAPackage(file, GetParam().name, GetParam().reason);
}

// The package's bytes with `bytes` written at `at`.
std::function<std::string(const std::string&)> Patched(std::size_t at, std::string bytes) {
    // Captures by value because the returned function outlives this call. As many bytes are
    // replaced as are written, so the length and all other offsets stay as they were; a position
    // past the end makes replace throw.
    return [at, bytes](const std::string& good) {
        std::string copy = good;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
}

// The value's bytes in the host's order, which on a little-endian machine is the order the file
// uses: 12 becomes 0c 00.
std::string U16(std::uint16_t v) {
    return std::string(reinterpret_cast<const char*>(&v), 2);
}

// The same for the eight-byte fields, such as the section table's offset.
std::string U64(std::uint64_t v) {
    return std::string(reinterpret_cast<const char*>(&v), 8);
}

// The offsets are fields of the 64-bit ELF header: 4 the class, 0x10 the file type, 0x28 the
// section table's offset, 0x3a the size of one section header, 0x3c their number and 0x3e the
// index of the name table. Each row changes one thing, so that the check it names is the one that
// refuses the file.
std::vector<DamageRow> DamageRows() {
    // Two rows test the table's bounds differently. An offset of size - 8 lies inside the file,
    // but a 64-byte header there runs past the end. The offset 2^64 - 17 wraps when a length is
    // added: plus 64 it gives 47, which a plain sum would take for a place inside the file.
    return {
        {"empty", [](const std::string&) { return std::string(); }, "not an ELF file"},
        {"magic only",
         [](const std::string&) {
             // The literal is split because a hex escape takes every hex digit that follows, and
             // the E of ELF is one.
             return std::string(
                 "\x7f"
                 "ELF");
         },
         "not an ELF file"},
        {"32-bit", Patched(4, "\x01"), "not a 64-bit little-endian ELF file"},
        {"header cut", [](const std::string& good) { return good.substr(0, 40); },
         "the ELF header lies outside the file"},
        {"section table beyond end",
         [](const std::string& good) { return Patched(0x28, U64(good.size() - 8))(good); },
         "the section header table lies outside the file"},
        {"section table offset wraps", Patched(0x28, U64(~std::uint64_t{0} - 16)),
         "the section header table lies outside the file"},
        {"wrong header size", Patched(0x3a, U16(12)), "section headers of unexpected size 12"},
        {"no sections", Patched(0x3c, U16(0)), "has no section headers"},
        {"name table index", Patched(0x3e, U16(0xfff0)),
         "section name table index 65520 is out of range"},
        {"executable, not shared", Patched(0x10, U16(2)), "not a shared object"},
    };
}

INSTANTIATE_TEST_SUITE_P(PackageFile, DamagedPackageFile, ::testing::ValuesIn(DamageRows()),
                         fixtures::CaseNameOfRow());

// The section header of the description, as the file's own tables locate it.
std::size_t DescriptionHeaderAt(const std::string& elf) {
    // The second argument serves only for its type, which sets how many bytes are read. memcpy is
    // used because the position need not be aligned for that type.
    const auto read = [&](std::size_t at, auto value) {
        std::memcpy(&value, elf.data() + at, sizeof value);
        return static_cast<std::size_t>(value);
    };
    const std::size_t table = read(0x28, std::uint64_t{});
    const std::size_t count = read(0x3c, std::uint16_t{});
    // The header's field at 0x3e says which section holds the names. Section headers are 64 bytes
    // each, and the field at 0x18 of one is its content's offset in the file.
    const std::size_t names =
        read(table + read(0x3e, std::uint16_t{}) * 64 + 0x18, std::uint64_t{});
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t header = table + i * 64;
        // A section header begins with a four-byte offset into the name table, where the name ends
        // with a null byte.
        if (std::strcmp(elf.c_str() + names + read(header, std::uint32_t{}), ".vcl.packageinfo") ==
            0) {
            return header;
        }
    }
    ADD_FAILURE() << "no description section";
    // Zero can stand for "not found" because the file starts with the ELF header, so no section
    // header lies there.
    return 0;
}

// A description section whose header claims it holds no bytes in the file (as .bss does), at
// an offset far past the end: refused without pointing into or past the file.
TEST(PackageFile, DescriptionSectionWithoutBytesIsRefused) {
    std::string bytes = ReadBytes(kHgmPanel);
    const std::size_t header = DescriptionHeaderAt(bytes);
    // Going on with 0 would patch the ELF header and have the file refused for some other reason.
    ASSERT_NE(header, 0u);
    // The ELF section type SHT_NOBITS, which marks a section that takes no space in the file.
    const std::uint32_t nobits = 8;
    // 2^64 - 256, so adding a length of 256 or more to it would wrap round to a small offset.
    const std::uint64_t farAway = ~std::uint64_t{0} - 0xff;
    // The type is the four bytes at 4 in the section header and the offset the eight bytes at
    // 0x18. The section's name and size stay untouched, so it is still found as the description.
    bytes.replace(header + 4, 4, reinterpret_cast<const char*>(&nobits), 4);
    bytes.replace(header + 0x18, 8, reinterpret_cast<const char*>(&farAway), 8);
    const fixtures::TempFolder dir;
    ExpectNotAPackage(dir.Write("nobits.so", bytes), "description without bytes",
                      "its description section holds no bytes");
}

TEST(PackageFile, FuzzerFindingsAreRefused) {
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kMalformedDir)) {
        ++seen;
        // Only the type of the exception is asserted, since these files fail for various reasons.
        // EXPECT_THROW carries on, so one run reports every file that was accepted.
        EXPECT_THROW(vcl::ReadPackageFile(entry.path()), vcl::EPackageError) << entry.path();
    }
    // Without this, an empty folder would pass with nothing tested.
    EXPECT_GT(seen, 0);
}

// The reason is a part of the message, not the whole of it.
struct MalformedDescriptionRow {
    const char* name;
    std::string text;
    std::string reason;
};

void PrintTo(const MalformedDescriptionRow& row, std::ostream* out) {
    *out << row.name;
}

class MalformedDescription : public ::testing::TestWithParam<MalformedDescriptionRow> {};

// Parses the text directly, with no package file around it, so each row exercises the
// description's grammar alone.
TEST_P(MalformedDescription, IsRefusedWithTheLine) {
    const MalformedDescriptionRow& row = GetParam();
    try {
        vcl::ParsePackageDescription(row.text);
        ADD_FAILURE() << "accepted: " << row.text;
    } catch (const vcl::EPackageError& error) {
        EXPECT_NE(std::string(error.what()).find(row.reason), std::string::npos)
            << error.what() << " for:\n"
            << row.text;
    }
}

std::vector<MalformedDescriptionRow> MalformedDescriptionRows() {
    const std::string head = "vcl-package-description 1\nkind package\nuse designtime\n";
    return {
        {"empty", "", "the description is empty"},
        {"no first line", "package 1\n", "does not begin with"},
        {"no unit", head, "exactly one main unit"},
        {"two main units", head + "contains a main\ncontains b main\n", "exactly one main unit"},
        {"a unit twice", head + "contains a main\ncontains a\n", "line 5: unit a is listed twice"},
        {"two start-up units", head + "contains a main\ncontains b startup\ncontains c startup\n",
         "more than one start-up unit"},
        {"an unknown role", head + "contains a boss\n", "line 4: unknown unit role 'boss'"},
        {"a unit name that is no identifier", head + "contains 9lives main\n",
         "line 4: contains takes a unit name"},
        {"requires without a name", head + "requires\n", "line 4: requires takes one package name"},
        {"an unknown entry", head + "colour blue\n", "line 4: unknown entry 'colour'"},
        {"a library", "vcl-package-description 1\nkind library\n", "line 2: kind must be package"},
        {"no use", "vcl-package-description 1\nkind package\ncontains a main\n", "names no use"},
        {"an unknown use", "vcl-package-description 1\nuse sometimes\n",
         "line 2: unknown use 'sometimes'"},
    };
}

INSTANTIATE_TEST_SUITE_P(PackageDescription, MalformedDescription,
                         ::testing::ValuesIn(MalformedDescriptionRows()),
                         fixtures::CaseNameOfRow());

// The blank second line must be accepted. Name() gives the unit marked main although it is listed
// last, while the unit list keeps Extra in front, as written.
TEST(PackageDescription, KindsAndOrderAreKept) {
    const auto d = vcl::ParsePackageDescription(
        "vcl-package-description 1\n\nkind package\nuse designtime,runtime\nrequires vcl30\n"
        "requires dbrtl\ncontains Extra\ncontains mine main\n");
    EXPECT_EQ(d.KindText(), "package, design and run time");
    EXPECT_EQ(d.RequiredPackages, (std::vector<std::string>{"vcl30", "dbrtl"}));
    EXPECT_EQ(d.Name(), "mine");
    EXPECT_EQ(d.ContainedUnits.front().Name, "Extra");
}

}  // namespace
}  // namespace packages_test
