#include "vcl/package_table.h"

#include <exception>
#include <map>
#include <mutex>

#include "vcl/exception.h"

namespace vcl {
namespace {

struct InitState {
    std::mutex Lock;
    // Table -> number of its units whose initialization has run.
    std::map<const TPackageInfoTable*, std::int32_t> Initialized;
};

InitState& State() {
    static InitState* const state = new InitState;  // outlives packages unloaded at exit
    return *state;
}

void CheckTable(const TPackageInfoTable& Table) {
    if (Table.UnitCount < 0 || (Table.UnitCount > 0 && Table.UnitInfo == nullptr)) {
        throw EPackageError("a package's unit table is malformed (" +
                            std::to_string(Table.UnitCount) + " units)");
    }
}

}  // namespace

void InitializePackage(const TPackageInfoTable& Table) {
    CheckTable(Table);
    InitState& state = State();
    {
        const std::lock_guard guard(state.Lock);
        if (state.Initialized.contains(&Table)) return;
        state.Initialized[&Table] = 0;
    }
    // Sections run without the lock: a unit may itself load another package.
    std::int32_t done = 0;
    try {
        for (; done < Table.UnitCount; ++done) {
            if (const TUnitProc init = Table.UnitInfo[done].Init) init();
        }
    } catch (...) {
        for (std::int32_t i = done; i-- > 0;) {
            try {
                if (const TUnitProc fini = Table.UnitInfo[i].FInit) fini();
            } catch (...) {
                // The initialization failure is the one to report.
            }
        }
        const std::lock_guard guard(state.Lock);
        state.Initialized.erase(&Table);
        throw;
    }
    const std::lock_guard guard(state.Lock);
    state.Initialized[&Table] = done;
}

void FinalizePackage(const TPackageInfoTable& Table) {
    CheckTable(Table);
    InitState& state = State();
    std::int32_t count = 0;
    {
        const std::lock_guard guard(state.Lock);
        const auto found = state.Initialized.find(&Table);
        if (found == state.Initialized.end()) return;
        count = found->second;
        state.Initialized.erase(found);
    }
    std::exception_ptr first;
    for (std::int32_t i = count; i-- > 0;) {
        try {
            if (const TUnitProc fini = Table.UnitInfo[i].FInit) fini();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

bool IsPackageInitialized(const TPackageInfoTable& Table) {
    InitState& state = State();
    const std::lock_guard guard(state.Lock);
    return state.Initialized.contains(&Table);
}

}  // namespace vcl
