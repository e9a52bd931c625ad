// The palette registry and the module list, in-process with classes of the test's own.
#include "vcl/registration.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/exception.h"
#include "vcl/module.h"
#include "vcl/panel.h"

namespace palette_one {
class TGauge : public vcl::TPanel {  // NOLINT(readability-identifier-naming): component class
    VCL_DECLARE_CLASS(TGauge, vcl::TPanel)
  public:
    using TPanel::TPanel;
};
class TDial : public vcl::TPanel {  // NOLINT(readability-identifier-naming): component class
    VCL_DECLARE_CLASS(TDial, vcl::TPanel)
  public:
    using TPanel::TPanel;
};
}  // namespace palette_one
namespace palette_two {
// Same class name as palette_one::TGauge, another class.
class TGauge : public vcl::TPanel {  // NOLINT(readability-identifier-naming): component class
    VCL_DECLARE_CLASS(TGauge, vcl::TPanel)
  public:
    using TPanel::TPanel;
};
}  // namespace palette_two

// The unit name is what tells the two TGauge classes apart, and the refusal message tested below
// quotes it.
VCL_DEFINE_CLASS(palette_one::TGauge, "GaugeUnit")
VCL_DEFINE_CLASS(palette_one::TDial, "GaugeUnit")
VCL_DEFINE_CLASS(palette_two::TGauge, "OtherUnit")

namespace packages_test {
namespace {

using palette_one::TDial;
using palette_one::TGauge;

// Asks the dynamic linker which loaded object contains the address and returns that object's base.
// The record starts zeroed, so an address in no loaded object gives null.
const void* ModuleOf(const void* address) {
    Dl_info info{};
    ::dladdr(address, &info);
    return info.dli_fbase;
}

const void* OwnModule() {
    // TGauge is defined in this test program, so the address of its class object identifies the
    // test's own module.
    return ModuleOf(&vcl::ClassOf<TGauge>());
}

// Gives one string per palette page, such as "Samples: TDial TPanel", so that a single comparison
// covers pages, classes and their order.
std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (const auto& page : vcl::PalettePages()) {
        std::string line = page.Name + ":";
        for (const auto* c : page.Classes) line += " " + c->ClassName();
        lines.push_back(line);
    }
    return lines;
}

// The registry is shared by the whole process, so what one test registers would be seen by the
// next unless it is taken out again.
class Palette : public ::testing::Test {
  protected:
    // Removes this program's classes only. A test that registers a toolkit class such as TPanel
    // has to remove it itself.
    void TearDown() override { vcl::UnregisterModuleClasses(OwnModule()); }
};

TEST_F(Palette, PagesAndClassesKeepTheirOrder) {
    vcl::RegisterComponents("Samples", {&vcl::ClassOf<TDial>()});
    vcl::RegisterComponents("QIVA", {&vcl::ClassOf<TGauge>()});
    vcl::RegisterComponents("Samples", {&vcl::ClassOf<vcl::TPanel>()});
    // Both classes are known by now, TGauge on this page and TDial on "Samples". Neither is added
    // again and TDial does not move, so the expected lines are those of the first three calls.
    vcl::RegisterComponents("QIVA",
                            {&vcl::ClassOf<TGauge>(), &vcl::ClassOf<TDial>()});  // already on
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Samples: TDial TPanel", "QIVA: TGauge"}));
    EXPECT_EQ(vcl::FindRegisteredClass("TGauge"), &vcl::ClassOf<TGauge>());
    EXPECT_EQ(vcl::FindRegisteredClass("TNothing"), nullptr);
    // Taking this module's classes away leaves the toolkit's TPanel, which lives elsewhere.
    vcl::UnregisterModuleClasses(OwnModule());
    // The "QIVA" page is gone from the list because its only class was removed, while "Samples"
    // stays for TPanel.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Samples: TPanel"}));
    vcl::UnregisterModuleClasses(ModuleOf(&vcl::ClassOf<vcl::TPanel>()));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(Palette, RefusalsRegisterNothing) {
    // The valid class stands before the null, so a registration that added classes while still
    // checking the list would leave TDial behind.
    const vcl::TClass* withNull[] = {&vcl::ClassOf<TDial>(), nullptr};
    EXPECT_THROW(vcl::RegisterComponents("QIVA", withNull), vcl::EComponentError);
    EXPECT_THROW(vcl::RegisterComponents("", {&vcl::ClassOf<TDial>()}), vcl::EComponentError);
    vcl::RegisterComponents("QIVA", {&vcl::ClassOf<TGauge>()});
    try {
        // Again the acceptable class comes first. The final comparison, which has no TDial, covers
        // this refusal and the two before it.
        vcl::RegisterComponents("Other",
                                {&vcl::ClassOf<TDial>(), &vcl::ClassOf<palette_two::TGauge>()});
        ADD_FAILURE() << "a second TGauge was accepted";
    } catch (const vcl::EComponentError& error) {
        // The message names the unit of the class already registered, not that of the newcomer.
        EXPECT_NE(std::string(error.what()).find("another class named TGauge (unit GaugeUnit)"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(Lines(), (std::vector<std::string>{"QIVA: TGauge"}));

    // Two different classes of one name in the same call, neither registered yet.
    vcl::UnregisterModuleClasses(OwnModule());
    // With the registry emptied, the clash can be found only by comparing the classes of the list
    // with each other.
    EXPECT_THROW(vcl::RegisterComponents(
                     "Other", {&vcl::ClassOf<TGauge>(), &vcl::ClassOf<palette_two::TGauge>()}),
                 vcl::EComponentError);
    EXPECT_TRUE(Lines().empty());
}

TEST(ModuleList, EntriesKeepOrderAndReplaceBySameInstance) {
    // Only the addresses matter: they stand in for two module instances, and the equal values show
    // that contents play no part.
    const int a = 0, b = 0;
    vcl::RegisterModule({"a.so", &a, ""});
    vcl::RegisterModule({"b.so", &b, "b.so.res"});
    // The same instance as the first entry, so it replaces that entry where it stands: "a2.so"
    // comes before "b.so" and is not added at the end.
    vcl::RegisterModule({"a2.so", &a, ""});
    std::vector<std::string> names;
    vcl::EnumModules([&](const vcl::TLibModule& m) {
        names.push_back(m.FileName);
        return true;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"a2.so", "b.so"}));
    vcl::UnregisterModule(&a);
    vcl::UnregisterModule(&a);  // unknown now: ignored
    // A fatal check, since the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(vcl::ModuleCount(), 1u);
    EXPECT_EQ(vcl::Modules()[0].ResourceFileName, "b.so.res");
    // The list belongs to the process, so the test also takes out its last entry. The exact counts
    // hold only if no other module is registered meanwhile.
    vcl::UnregisterModule(&b);
    EXPECT_EQ(vcl::ModuleCount(), 0u);
}

}  // namespace
}  // namespace packages_test
