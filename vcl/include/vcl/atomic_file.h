#pragma once
// Replacing a file whole: the new contents go to a temporary file in the same folder, which is
// flushed to disk and then renamed over the target. Readers see either the old file or the new
// one, never a half-written one, and a failure while writing leaves the old file untouched.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

class TStream;

// Calls `write` with a stream over a fresh temporary file next to `path`, then renames it into
// place. If `write` (or flushing, or the rename) fails, the temporary file is removed and the
// exception passes on; failures of the file system raise EFCreateError or EWriteError naming
// `path`. A new file gets the usual permissions (0666 less the umask); a replaced file keeps its
// permission bits. A symbolic link at `path` is replaced by the new file, not followed.
void ReplaceFileAtomically(const std::string& path, const std::function<void(TStream&)>& write);
void ReplaceFileAtomically(const std::string& path, std::string_view contents);

// Files that belong together (the outputs made from one picture) and are replaced together or not
// at all. Add writes one member completely to its temporary file; Commit renames every member into
// place once all are written. A failing Add, or a set dropped before Commit, removes every
// temporary of the set and leaves all the old files as they were. Commit checks first that no
// target is a folder, the failure a rename meets in practice; a rename that fails after that
// leaves the members before it replaced and the others old (each file is still whole).
class TAtomicFileSet {
  public:
    TAtomicFileSet();
    ~TAtomicFileSet();
    TAtomicFileSet(TAtomicFileSet&&) noexcept;
    TAtomicFileSet& operator=(TAtomicFileSet&&) noexcept;

    // Raises as ReplaceFileAtomically does, and EFCreateError for a path already in the set.
    void Add(const std::string& path, const std::function<void(TStream&)>& write);
    void Add(const std::string& path, std::string_view contents);
    // Renames the members into place; the set is empty afterwards, whether it succeeded or not.
    void Commit();
    std::size_t Count() const noexcept;  // members written and not yet committed

  private:
    struct Member;
    std::vector<std::unique_ptr<Member>> members_;
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files that are still being written (by
// ReplaceFileAtomically and TAtomicFileSet, on any thread) before the process ends by that signal,
// so the shell sees exit status 128 + signal and no ".NAME.tmp-XXXXXXXX" is left behind. Signals
// that are ignored or already handled are left alone. A program calls this once, early in main;
// the toolkit never installs handlers on its own.
void RemoveTemporariesOnSignals();

}  // namespace vcl
