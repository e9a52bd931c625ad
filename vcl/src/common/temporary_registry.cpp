// Live temporaries for the signal handler.
//
// A slot is free (0), being filled or emptied by its owner (1), live (2), or taken over by a
// handler that is removing its file (3). Only the owner writes a slot's name, and only while the
// slot is 1; the handler reads a name only after moving the slot from 2 to 3, so it never sees a
// name half-written by another thread, and a slot it took is never reused (the process is ending).
#include "common/temporary_registry.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace vcl::temporaries {
namespace {

enum SlotState : int { kFree = 0, kBusy = 1, kLive = 2, kRemoving = 3 };

// Enough for the temporaries of a few hundred threads each writing a set of outputs; the table
// lives in zero-filled static storage, so untouched slots cost no memory.
constexpr int kSlotCount = 2048;

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX]{};
};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");

// constinit: initialised at compile time into zero pages. A table set up at start-up instead
// would write 8 MB of pages before main, in every process.
constinit Slot slots[kSlotCount];
// Where to start looking for a free slot; only a hint, so relaxed order is enough.
std::atomic<int> nextHint{0};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveLiveTemporaries() noexcept {
    for (Slot& slot : slots) {
        int expected = kLive;
        if (slot.state.compare_exchange_strong(expected, kRemoving, std::memory_order_acquire)) {
            ::unlink(slot.path);
        }
    }
}

void OnTerminatingSignal(int signal) {
    RemoveLiveTemporaries();
    // SA_RESETHAND has restored the default action; the signal stays blocked until the handler
    // returns, so a second one cannot cut the removal short. Raise it again, then let it through.
    ::raise(signal);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::_exit(128 + signal);  // not reached unless the signal could not end the process
}

}  // namespace

int Register(const char* path) noexcept {
    const std::size_t length = std::strlen(path);
    if (length >= PATH_MAX) return -1;
    const int start = nextHint.load(std::memory_order_relaxed);
    for (int n = 0; n < kSlotCount; ++n) {
        const int i = (start + n) % kSlotCount;
        int expected = kFree;
        if (!slots[i].state.compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) {
            continue;
        }
        std::memcpy(slots[i].path, path, length + 1);
        slots[i].state.store(kLive, std::memory_order_release);
        nextHint.store((i + 1) % kSlotCount, std::memory_order_relaxed);
        return i;
    }
    return -1;
}

void Unregister(int slot) noexcept {
    if (slot < 0 || slot >= kSlotCount) return;
    int expected = kLive;
    // Fails only when a handler has taken the slot over; it then stays with the handler.
    slots[slot].state.compare_exchange_strong(expected, kFree, std::memory_order_release);
}

void InstallSignalCleanup() {
    struct sigaction action {};
    action.sa_handler = OnTerminatingSignal;
    action.sa_flags = static_cast<int>(SA_RESETHAND);  // the flag is the sign bit
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals) sigaddset(&action.sa_mask, signal);
    for (const int signal : kSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0) continue;
        // An ignored signal stays ignored (nohup, background jobs of a non-interactive shell),
        // and a handler someone else installed is theirs.
        if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO) != 0) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace vcl::temporaries
