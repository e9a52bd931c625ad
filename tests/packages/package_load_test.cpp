// Loading each edition in a child process (package_probe): the module record and the resource
// module, the unit table, the exports called by name, and that unloading leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "package_paths.h"
#include "temp_folder.h"

namespace packages_test {
namespace {

const std::string kEditions[] = {kHgmPanel, kHgmBasic};

ChildResult Probe(const std::string& command, const std::string& package) {
    return RunChild({kProbe, command, package});
}

void ExpectLines(const ChildResult& r, const std::vector<std::string>& lines) {
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const std::string& line : lines) {
        EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << "missing: " << line << "\nin:\n"
                                                              << r.out;
    }
}

// A copy of the package in a folder of its own, so that a resource module beside it touches no
// other test. The copy finds libvcl30.so already loaded in the probe.
std::string CopyInto(const fixtures::TempFolder& dir, const std::string& package) {
    const auto copy = dir.Path() / std::filesystem::path(package).filename();
    std::filesystem::copy_file(package, copy);
    return copy.string();
}

TEST(PackageLoad, LoadAndUnloadLeaveNothingBehind) {
    const std::string palettes[] = {"QIVA: THistoGramControl;", "QIVA: THistoGram;"};
    for (int i = 0; i < 2; ++i) {
        const ChildResult r = Probe("lifecycle", kEditions[i]);
        ExpectLines(r, {"modules before: 0", "modules loaded: 1", "module file: " + kEditions[i],
                        "module is package: 1", "module resources: ", "initialized: 1",
                        "thread sees modules: 1", "modules after threads: 1",
                        "palette: " + palettes[i], "palette after unload: ", "modules after: 0",
                        "live components after: 0", "packages after: 0"});
    }
}

// The resource module is a shared object with a constructor and a destructor that would leave
// a marker beside it: it is mapped as data while the package is loaded, released at unload, and
// none of its code runs.
TEST(PackageLoad, ResourceModuleIsMappedAsDataAndNeverRun) {
    for (const std::string& edition : kEditions) {
        const fixtures::TempFolder dir;
        const std::string package = CopyInto(dir, edition);
        const std::string resources = package + ".res";
        std::filesystem::copy_file(kResourceModule, resources);
        const ChildResult r = Probe("lifecycle", package);
        ExpectLines(r, {"module resources: " + resources, "resource mappings: 1",
                        "resource mappings after unload: 0", "modules after: 0"});
        EXPECT_FALSE(std::filesystem::exists(resources + ".ran")) << ReadBytes(resources + ".ran");
    }
}

TEST(PackageLoad, ResourceFileThatIsNoSharedObjectIsHeldAndAbsenceIsFine) {
    const fixtures::TempFolder dir;
    const std::string package = CopyInto(dir, kHgmBasic);
    ExpectLines(Probe("lifecycle", package), {"module resources: ", "modules after: 0"});
    // A folder of that name is no resource module (nor would a pipe be, which would block).
    const auto folder = std::filesystem::path(package + ".res");
    std::filesystem::create_directory(folder);
    ExpectLines(Probe("lifecycle", package), {"module resources: ", "modules after: 0"});
    std::filesystem::remove(folder);
    dir.Write(std::filesystem::path(package).filename().string() + ".res", "plain resource bytes");
    ExpectLines(Probe("lifecycle", package),
                {"module resources: " + package + ".res", "modules after: 0"});
}

TEST(PackageLoad, AnalysisExportsGiveTheMethodsResults) {
    for (const std::string& edition : kEditions) {
        // The 3x2 fixture: red three times, green, blue, (30, 20, 10).
        const ChildResult r = Probe("analyse", edition);
        // Equal results must not be equally empty: the entries did their work.
        EXPECT_NE(r.out.find("pixel text: 3x2"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("gradation right edge red: 0\n"), std::string::npos) << r.out;
        ExpectLines(r, {"instance class: THistoGram", "export rgb count: 4", "method rgb count: 4",
                        "histograms equal: 1", "red 255 count: 3", "bright 85 count: 5",
                        "chart size: 258x111", "info texts equal: 1", "gradations equal: 1"});
    }
}

// The export follows the method's rules where the C++ signature cannot say them: a missing
// source or array changes nothing, a missing chart bitmap fails that chart (those before it are
// delivered, it and those after it are not), and one array for two channels holds both counts.
TEST(PackageLoad, GetHistoGramExportKeepsTheMethodsRulesForMissingAndSharedArguments) {
    for (const std::string& edition : kEditions) {
        ExpectLines(Probe("histogram", edition),
                    {"null source: arrays unchanged 1, charts unchanged 1",
                     "null array: arrays unchanged 1, charts unchanged 1",
                     "null green chart: counts as the method 1, red chart 1, blue and bright "
                     "unchanged 1",
                     "no charts: counts as the method 1",
                     "shared arrays: as the method 1, both channels counted 1",
                     "shared arrays: charts as the method 1"});
    }
}

// The exports that let the method's exceptions pass refuse a null argument the same way, with the
// toolkit's exception naming it, before any other argument is touched; each call runs in a child
// of its own, since the fault it guards against is a crash.
struct NullArgumentCase {
    const char* entry;
    const char* parameter;
};

class NullArgument : public testing::TestWithParam<NullArgumentCase> {};

TEST_P(NullArgument, RaisesNamingTheParameterAndChangesNothing) {
    const NullArgumentCase& c = GetParam();
    for (const std::string& edition : kEditions) {
        const ChildResult r = Probe(std::string("null:") + c.entry + ":" + c.parameter, edition);
        ExpectLines(r, {std::string("raised: EInvalidOperation: HGM.THistoGram.") + c.entry + ": " +
                            c.parameter + " is null",
                        "others unchanged: 1"});
    }
}

INSTANTIATE_TEST_SUITE_P(PackageLoad, NullArgument,
                         testing::Values(NullArgumentCase{"MakeGradation", "self"},
                                         NullArgumentCase{"MakeGradation", "bmp"},
                                         NullArgumentCase{"GetBMPInfo", "self"},
                                         NullArgumentCase{"GetBMPInfo", "bmp"},
                                         NullArgumentCase{"GetBMPInfo", "paletteBmp"},
                                         NullArgumentCase{"GetBMPInfo", "paletteText"},
                                         NullArgumentCase{"GetBMPInfo", "pixelText"},
                                         NullArgumentCase{"GetBMPInfo", "byteText"},
                                         NullArgumentCase{"GetBMPInfo", "bitText"},
                                         NullArgumentCase{"GetRGBCount", "self"},
                                         NullArgumentCase{"GetRGBCount", "bmp"}),
                         [](const testing::TestParamInfo<NullArgumentCase>& row) {
                             return std::string(row.param.entry) + "_" + row.param.parameter;
                         });

TEST(PackageLoad, ControlIsCreatableByCodeInBothEditionsButOnlyTheFullOneRegistersIt) {
    const struct {
        std::string package;
        std::string palette;
        std::string owned;
    } rows[] = {
        {kHgmPanel, "palette: QIVA: THistoGramControl;", "owned by control: 3"},
        {kHgmBasic, "palette: QIVA: THistoGram;", "owned by control: 2"},
    };
    for (const auto& row : rows) {
        ExpectLines(Probe("create", row.package),
                    {row.palette, "created: THistoGramControl", "owner is form: 1", row.owned,
                     "class object: 1", "form owns after destroy: 0", "live change: 0",
                     "destroy of a form: refused", "live components: 0"});
    }
}

// A class name that the host already has from elsewhere: Register's refusal names the package
// file, and the package is unloaded as if never loaded.
TEST(PackageLoad, RegisterMeetingATakenClassNameIsRefusedNamingTheFile) {
    const struct {
        std::string package;
        std::string className;
    } rows[] = {{kHgmPanel, "THistoGramControl"}, {kHgmBasic, "THistoGram"}};
    for (const auto& row : rows) {
        ExpectLines(Probe("clash", row.package),
                    {"refused: " + row.package + ": package " +
                         std::filesystem::path(row.package).stem().string() +
                         ", unit HGM: RegisterComponents: another class named " + row.className +
                         " (unit HGM) is already registered",
                     "modules after: 0", "palette after: Host: THistoGram THistoGramControl;"});
    }
}

TEST(PackageLoad, RecordsAndUnitTableAreReachableThroughTheExports) {
    for (const std::string& edition : kEditions) {
        const std::string unit = std::filesystem::path(edition).stem().string();
        ExpectLines(Probe("records", edition),
                    {"HGM.THistoGram: HGM.THistoGram parent TPanel, type information reachable 1",
                     "HGM.THistoGramControl: HGM.THistoGramControl parent TPanel, type information "
                     "reachable 1",
                     "HGM.TNewGradStyle: HGM.TNewGradStyle size 1, members gsVertical gsHorizontal",
                     "tables agree: 1",
                     "units: System VclInit Classes Graphics Controls StdCtrls ExtCtrls Forms HGM",
                     "last unit sections are exports: 1", "after @PackageUnload initialized: 0",
                     "after @PackageLoad initialized: 1"});
    }
}

}  // namespace
}  // namespace packages_test
