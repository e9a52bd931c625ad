// The package's load and unload entries and its unit table. PACKAGE_UNIT_NAME is the package's
// own unit (hgmpanel or hgmbasic). Names holding '@' are linked with '$' in its place and put
// right by rename-exports after the link: linkers read '@' in an object's symbol as a version.
#include <iterator>

#include "vcl/package_table.h"

#ifndef PACKAGE_UNIT_NAME
#error "PACKAGE_UNIT_NAME must name the package's own unit"
#endif

#define PACKAGE_EXPORT __attribute__((visibility("default")))

extern "C" {
void HgmInitialization() __asm__("HGM.HGM");
void HgmFinalization() __asm__("HGM.Finalization");
}

namespace {

// The toolkit's units come first, initialized by the toolkit itself when it loads; then HGM.
constexpr vcl::TPackageUnitEntry kUnits[] = {
    {"System", nullptr, nullptr},
    {"VclInit", nullptr, nullptr},
    {"Classes", nullptr, nullptr},
    {"Graphics", nullptr, nullptr},
    {"Controls", nullptr, nullptr},
    {"StdCtrls", nullptr, nullptr},
    {"ExtCtrls", nullptr, nullptr},
    {"Forms", nullptr, nullptr},
    {"HGM", &HgmInitialization, &HgmFinalization},
};

constexpr vcl::TPackageInfoTable kTable = {static_cast<std::int32_t>(std::size(kUnits)), kUnits};

}  // namespace

extern "C" {

PACKAGE_EXPORT void PackageLoad() __asm__(PACKAGE_UNIT_NAME ".$PackageLoad");
PACKAGE_EXPORT void PackageUnload() __asm__(PACKAGE_UNIT_NAME ".$PackageUnload");
PACKAGE_EXPORT void Initialize();
PACKAGE_EXPORT void Finalize();
PACKAGE_EXPORT const vcl::TPackageInfoTable* GetPackageInfoTable() __asm__("$GetPackageInfoTable");
PACKAGE_EXPORT const vcl::TPackageInfoTable* UnitGetPackageInfoTable() __asm__(
    PACKAGE_UNIT_NAME ".$GetPackageInfoTable");

void PackageLoad() {
    vcl::InitializePackage(kTable);
}
void PackageUnload() {
    vcl::FinalizePackage(kTable);
}
void Initialize() {
    vcl::InitializePackage(kTable);
}
void Finalize() {
    vcl::FinalizePackage(kTable);
}
const vcl::TPackageInfoTable* GetPackageInfoTable() {
    return &kTable;
}
const vcl::TPackageInfoTable* UnitGetPackageInfoTable() {
    return &kTable;
}

}  // extern "C"
