#pragma once
// The temporary files this process is writing right now, kept where a signal handler can reach
// them: fixed slots in static storage, claimed and released with atomic operations only, so that
// the handler needs neither locks nor allocation to remove them.
namespace vcl::temporaries {

// Records `path` (an absolute or relative file name) as a live temporary, best before the file is
// created, so that no moment exists when the file is there and not listed (a name listed before
// its file exists costs the handler a failed unlink). Returns its slot, or -1
// when the name does not fit or every slot is taken; such a temporary is simply not removed on a
// signal, which costs a stray file, never correctness.
int Register(const char* path) noexcept;

// Forgets a slot from Register (-1 is ignored). Call after the file was renamed or removed.
void Unregister(int slot) noexcept;

// Installs the handler for SIGINT, SIGTERM and SIGHUP (those not ignored): it removes every live
// temporary, then ends the process by the same signal.
void InstallSignalCleanup();

}  // namespace vcl::temporaries
