// Damaged copies of a real package, made in the test, through vcl-designer in child processes.
// None may take the host down. Damage the loader reads is refused with "FILE: reason", exit 1;
// a flip in a byte the loader never uses (padding, a field it ignores) may leave a package that
// loads and gives the palette of the original. Packages that crash in their own code at each
// step are reported with the file and the step.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "child_process.h"
#include "elf_layout.h"
#include "package_paths.h"
#include "temp_folder.h"

namespace packages_test {
namespace {

const std::string kOriginalPalette = "QIVA: THistoGramControl\n";

ChildResult Palette(const std::string& file) {
    return RunChild({kDesigner, "palette", file});
}

// Whether `text` holds one of the '|'-separated parts of `reasons`.
bool HoldsOneOf(const std::string& text, const std::string& reasons) {
    for (std::size_t at = 0;;) {
        const std::size_t bar = reasons.find('|', at);
        if (text.find(reasons.substr(at, bar - at)) != std::string::npos) return true;
        if (bar == std::string::npos) return false;
        at = bar + 1;
    }
}

// A line "vcl-designer: FILE: reason" and nothing else; `reason` may list alternatives with '|'.
void ExpectRefusal(const ChildResult& r, const std::string& file, const std::string& reason) {
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_EQ(r.out, "");
    const std::string prefix = "vcl-designer: " + file + ": ";
    EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
    EXPECT_TRUE(HoldsOneOf(r.err, reason)) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

// One byte of the dynamic section changed: the loader would follow it into the wrong place.
struct DynamicRow {
    const char* name;
    std::int64_t tag;
    std::size_t byte;  // within the entry: 0-7 the tag, 8-15 the value
    std::uint8_t xorWith;
    const char* reason;  // alternatives, where the build's layout decides, separated by '|'
};

void PrintTo(const DynamicRow& row, std::ostream* out) {
    *out << row.name;
}

class DynamicByte : public ::testing::TestWithParam<DynamicRow> {};

TEST_P(DynamicByte, IsRefusedBeforeTheLoaderSeesIt) {
    const DynamicRow& row = GetParam();
    std::string bytes = ReadBytes(kHgmPanel);
    const std::size_t at = Layout(bytes).DynamicEntry(row.tag) + row.byte;
    bytes[at] = static_cast<char>(bytes[at] ^ row.xorWith);
    const fixtures::TempFolder dir;
    const std::string file = dir.Write("hgmpanel.so", bytes).string();
    const ChildResult r = Palette(file);
    ExpectRefusal(r, file, row.reason);
    EXPECT_NE(r.err.find(": cannot load package hgmpanel: "), std::string::npos) << r.err;
}

// Each of these crashed the dynamic loader, or the package once loaded, before it was checked.
const DynamicRow kDynamicRows[] = {
    {"FirstEntryEndsTheSection", DT_NEEDED, 0, 0x01, "names no string table"},
    {"StringTableOutsideTheFile", DT_STRTAB, 13, 0x40,
     "the dynamic string table does not lie within the file's loaded segments"},
    {"SymbolTableMisaligned", DT_SYMTAB, 8, 0x08, "symbol"},
    // Moved 16 bytes, the table's counts and entries are whatever lies there, which depends on
    // the build's layout: no symbols at all, chains past them, or entries that do not match.
    {"HashTableMisaligned", DT_HASH, 8, 0x10, "the symbol table is empty|the hash table"},
    {"StringTableLonger", DT_STRSZ, 10, 0x01, "string table"},
    {"PltRelocationsMoved", DT_JMPREL, 9, 0x04, "relocation"},
    {"PltRelocationKindLost", DT_PLTREL, 0, 0x04, "procedure linkage relocations"},
    {"InitMovedWithinTheCode", DT_INIT, 9, 0x08, ".init"},
    // Moved 8 bytes, the array either leaves the writable segments or no longer matches its
    // section, depending on where the linker put it: both refusals name an array.
    {"InitArrayMoved", DT_INIT_ARRAY, 8, 0x08, "array"},
    // Bit 40: more relocations than any file holds, whatever the count was.
    {"RelativeCountTooLarge", DT_RELACOUNT, 13, 0x01, "relative relocations"},
    {"VersionNeedsMisaligned", DT_VERNEED, 8, 0x10, "version need"},
    {"UnknownTag", DT_RUNPATH, 7, 0x40, "unknown tag"},
};
std::string DynamicName(const ::testing::TestParamInfo<DynamicRow>& row) {
    return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(Designer, DynamicByte, ::testing::ValuesIn(kDynamicRows), DynamicName);

// Random bit flips, 1 to 4, in one of the tables the loader reads.
enum class Region { ProgramHeaders, Dynamic, DynamicSymbols, FullSymbols };

struct FlipRow {
    Region region;
    unsigned seed;
};

const char* RegionName(Region region) {
    static const char* const kNames[] = {"ProgramHeaders", "Dynamic", "DynamicSymbols",
                                         "FullSymbols"};
    return kNames[static_cast<int>(region)];
}

void PrintTo(const FlipRow& row, std::ostream* out) {
    *out << RegionName(row.region) << " seed " << row.seed;
}

class RandomFlips : public ::testing::TestWithParam<FlipRow> {};

TEST_P(RandomFlips, NeverTakeTheHostDown) {
    const FlipRow& row = GetParam();
    std::string bytes = ReadBytes(kHgmPanel);
    const Layout layout(bytes);
    const auto [at, size] = row.region == Region::ProgramHeaders   ? layout.ProgramHeaders()
                            : row.region == Region::Dynamic        ? layout.Section(SHT_DYNAMIC)
                            : row.region == Region::DynamicSymbols ? layout.Section(SHT_DYNSYM)
                                                                   : layout.Section(SHT_SYMTAB);
    ASSERT_GT(size, 0u);
    std::mt19937 random(row.seed);
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < flips; ++i) {
        const std::size_t where = at + random() % size;
        bytes[where] = static_cast<char>(bytes[where] ^ (1 << (random() % 8)));
    }
    const fixtures::TempFolder dir;
    const std::string file = dir.Write("hgmpanel.so", bytes).string();
    const ChildResult r = Palette(file);
    ASSERT_EQ(r.signal, 0) << "the host died";
    RecordProperty("outcome", r.exitCode == 0                                 ? "loaded"
                              : r.err.find("the loader") != std::string::npos ? "loader stopped"
                                                                              : "refused");
    if (r.exitCode == 0) {
        EXPECT_EQ(r.out, kOriginalPalette);
    } else {
        ExpectRefusal(r, file, "");
    }
}

std::vector<FlipRow> FlipRows() {
    std::vector<FlipRow> rows;
    for (const Region region :
         {Region::ProgramHeaders, Region::Dynamic, Region::DynamicSymbols, Region::FullSymbols}) {
        for (unsigned seed = 1; seed <= 30; ++seed) rows.push_back({region, seed});
    }
    return rows;
}

std::string FlipName(const ::testing::TestParamInfo<FlipRow>& row) {
    return std::string(RegionName(row.param.region)) + "Seed" + std::to_string(row.param.seed);
}

INSTANTIATE_TEST_SUITE_P(Designer, RandomFlips, ::testing::ValuesIn(FlipRows()), FlipName);

// Packages that pass every check and crash in their own code: the host names the file and the
// step it was at.
TEST(Designer, PackageCrashingInItsOwnCodeIsReportedWithTheStep) {
    const struct {
        std::string file;
        std::string message;
    } rows[] = {
        {kCrashAtLoad, "the package could not be loaded (the loader stopped with signal 11)"},
        {kCrashAtRegister,
         "the package could not register its components (the loader stopped with signal 11)"},
        {kCrashAtUnload, "the package could not be unloaded (the loader stopped with signal 11)"},
        {kExitAtLoad,
         "the package could not be loaded (the loader ended with exit status 3 before it "
         "reported)"},
    };
    for (const auto& row : rows) {
        for (const bool json : {false, true}) {
            std::vector<std::string> args = {kDesigner, "palette", row.file};
            if (json) args.insert(args.begin() + 1, "--json");
            const ChildResult r = RunChild(args);
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.err, "vcl-designer: " + row.file + ": " + row.message + "\n");
            // Nothing of what the child printed before it died is passed on, only the refusal.
            EXPECT_EQ(r.out, json ? "{\"error\":\"" + row.file + ": " + row.message + "\"}\n" : "");
        }
    }
}

// The second package of a palette crashes: the first was fine, the message names the second.
TEST(Designer, CrashNamesThePackageItHappenedIn) {
    const ChildResult r = RunChild({kDesigner, "palette", kHgmBasic, kCrashAtRegister});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "vcl-designer: " + kCrashAtRegister +
                         ": the package could not register its components (the loader stopped "
                         "with signal 11)\n");
}

}  // namespace
}  // namespace packages_test
