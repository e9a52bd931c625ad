/*
 * Runs the initialization and finalization sections of a package's units and records, per table
 * address, how many units have been initialized. InitializePackage goes through the units in
 * order, and FinalizePackage undoes the recorded number in reverse. The record lives in one
 * process-wide map behind a mutex that is held for bookkeeping but not while a section runs.
 */
#include "vcl/package_table.h"

#include <exception>
#include <map>
#include <mutex>

#include "vcl/exception.h"

namespace vcl {
namespace {

struct InitState {
    std::mutex lock;
    // Table -> number of its units whose initialization has run.
    std::map<const TPackageInfoTable*, std::int32_t> initialized;
};

InitState& State() {
    static InitState* const state = new InitState;  // outlives packages unloaded at exit
    return *state;
}

void CheckTable(const TPackageInfoTable& table) {
    if (table.UnitCount < 0 || (table.UnitCount > 0 && table.UnitInfo == nullptr)) {
        throw EPackageError("a package's unit table is malformed (" +
                            std::to_string(table.UnitCount) + " units)");
    }
}

}  // namespace

void InitializePackage(const TPackageInfoTable& table) {
    CheckTable(table);
    InitState& state = State();
    {
        const std::lock_guard guard(state.lock);
        if (state.initialized.contains(&table)) return;
        // Entered before any section runs, so a nested or concurrent call for the same table
        // returns at once instead of running the units twice.
        state.initialized[&table] = 0;
    }
    // Sections run without the lock: a unit may itself load another package.
    std::int32_t done = 0;
    try {
        for (; done < table.UnitCount; ++done) {
            if (const TUnitProc init = table.UnitInfo[done].Init) init();
        }
    } catch (...) {
        // If unit 3 throws, done is 3 and units 2, 1 and 0 are finalized; the failed unit itself
        // is not.
        for (std::int32_t i = done; i-- > 0;) {
            try {
                if (const TUnitProc fini = table.UnitInfo[i].FInit) fini();
            } catch (...) {
                // The initialization failure is the one to report.
            }
        }
        const std::lock_guard guard(state.lock);
        state.initialized.erase(&table);
        throw;
    }
    const std::lock_guard guard(state.lock);
    state.initialized[&table] = done;
}

void FinalizePackage(const TPackageInfoTable& table) {
    CheckTable(table);
    InitState& state = State();
    std::int32_t count = 0;
    {
        const std::lock_guard guard(state.lock);
        const auto found = state.initialized.find(&table);
        if (found == state.initialized.end()) return;
        count = found->second;
        // Erasing first makes a second call return early and lets the package be initialized again
        // later.
        state.initialized.erase(found);
    }
    std::exception_ptr first;
    for (std::int32_t i = count; i-- > 0;) {
        try {
            if (const TUnitProc fini = table.UnitInfo[i].FInit) fini();
        } catch (...) {
            // One failure does not keep the remaining units from being finalized; later exceptions
            // are dropped.
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

bool IsPackageInitialized(const TPackageInfoTable& table) {
    InitState& state = State();
    const std::lock_guard guard(state.lock);
    return state.initialized.contains(&table);
}

}  // namespace vcl
