// The toolkit's package-load and package-unload routines over a unit table of recording units.
#include "vcl/package_table.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "vcl/exception.h"

namespace packages_test {
namespace {

// Unit routines append their marks here, plus for initialization and minus for finalization, so
// one string shows which of them ran and in what order.
std::string trace;
bool failInitB = false;
bool failFinA = false;

void InitA() {
    trace += "+A";
}
void FinA() {
    // The mark comes before the throw, so the trace shows that this routine was reached even when
    // it fails.
    trace += "-A";
    if (failFinA) throw std::runtime_error("A will not go");
}
void InitB() {
    // Throwing before the mark leaves no +B, so a failed start cannot be taken for a finished one.
    if (failInitB) throw std::runtime_error("B cannot start");
    trace += "+B";
}
void FinB() {
    trace += "-B";
}
void InitC() {
    trace += "+C";
}
void FinC() {
    trace += "-C";
}

// A unit with no sections (one whose module initializes it) sits between the others.
constexpr vcl::TPackageUnitEntry kUnits[] = {
    {"A", &InitA, &FinA}, {"Other", nullptr, nullptr}, {"B", &InitB, &FinB}, {"C", &InitC, &FinC}};

class PackageTable : public ::testing::Test {
  protected:
    void SetUp() override {
        trace.clear();
        failInitB = false;
        failFinA = false;
    }
    void TearDown() override {
        // Cleared first because the call below may still run FinA, which would then throw out of
        // the teardown.
        failFinA = false;
        // Needed by a test that ends with the table initialized; for one that has already
        // finalized it, this adds nothing.
        vcl::FinalizePackage(table);
    }
    // The count includes the Other entry and has to match the length of kUnits.
    const vcl::TPackageInfoTable table{4, kUnits};
};

TEST_F(PackageTable, InitializesInOrderAndFinalizesInReverseOnce) {
    vcl::InitializePackage(table);
    vcl::InitializePackage(table);  // already initialized: nothing more
    EXPECT_TRUE(vcl::IsPackageInitialized(table));
    vcl::FinalizePackage(table);
    vcl::FinalizePackage(table);  // no longer initialized: nothing more
    EXPECT_EQ(trace, "+A+B+C-C-B-A");
    EXPECT_FALSE(vcl::IsPackageInitialized(table));
}

TEST_F(PackageTable, FailingInitializationUndoesTheUnitsBeforeIt) {
    failInitB = true;
    EXPECT_THROW(vcl::InitializePackage(table), std::runtime_error);
    // B throws before leaving a mark, A is undone, and C is never reached.
    EXPECT_EQ(trace, "+A-A");
    EXPECT_FALSE(vcl::IsPackageInitialized(table));
    failInitB = false;
    vcl::InitializePackage(table);  // and a later attempt starts afresh
    EXPECT_EQ(trace, "+A-A+A+B+C");
}

TEST_F(PackageTable, FailingFinalizationStillRunsTheRest) {
    vcl::InitializePackage(table);
    failFinA = true;
    EXPECT_THROW(vcl::FinalizePackage(table), std::runtime_error);
    EXPECT_EQ(trace, "+A+B+C-C-B-A");
    EXPECT_FALSE(vcl::IsPackageInitialized(table));
}

TEST_F(PackageTable, MalformedTablesAreRefused) {
    const vcl::TPackageInfoTable rows[] = {{-1, kUnits}, {2, nullptr}};
    for (const auto& bad : rows) {
        EXPECT_THROW(vcl::InitializePackage(bad), vcl::EPackageError);
        EXPECT_THROW(vcl::FinalizePackage(bad), vcl::EPackageError);
    }
    // A null entry pointer is accepted when the count is zero.
    const vcl::TPackageInfoTable empty{0, nullptr};
    vcl::InitializePackage(empty);
    vcl::FinalizePackage(empty);
    EXPECT_EQ(trace, "");
}

}  // namespace
}  // namespace packages_test
