#pragma once
// A package's unit table and the toolkit's package-load and package-unload routines. Each package
// holds one table listing the units it initializes, in initialization order; its load entry hands
// the table to InitializePackage, its unload entry to FinalizePackage. A unit whose code lives in
// another module (the toolkit's own units) is listed with no sections: its module initializes it.
#include <cstdint>

namespace vcl {

using TUnitProc = void (*)();

struct TPackageUnitEntry {
    const char* Name;
    TUnitProc Init;   // initialization section, or null
    TUnitProc FInit;  // finalization section, or null
};

struct TPackageInfoTable {
    std::int32_t UnitCount;
    const TPackageUnitEntry* UnitInfo;
};

// Runs the initialization sections in table order. When one raises, the units already
// initialized are finalized in reverse and the exception passes on. Initializing a table that is
// already initialized does nothing.
void InitializePackage(const TPackageInfoTable& table);
// Runs the finalization sections of the initialized units in reverse order; a table that is not
// initialized is left alone. A raising finalization does not stop the others; the first
// exception passes on once all have run.
void FinalizePackage(const TPackageInfoTable& table);

bool IsPackageInitialized(const TPackageInfoTable& table);

}  // namespace vcl
