#pragma once
// Replacing a file whole: the new contents go to a temporary file in the same folder, which is
// flushed to disk and then renamed over the target. Readers see either the old file or the new
// one, never a half-written one, and a failure while writing leaves the old file untouched.
#include <functional>
#include <string>
#include <string_view>

namespace vcl {

class TStream;

// Calls `write` with a stream over a fresh temporary file next to `path`, then renames it into
// place. If `write` (or flushing, or the rename) fails, the temporary file is removed and the
// exception passes on; failures of the file system raise EFCreateError or EWriteError naming
// `path`. A new file gets the usual permissions (0666 less the umask); a replaced file keeps its
// permission bits. A symbolic link at `path` is replaced by the new file, not followed.
void ReplaceFileAtomically(const std::string& path, const std::function<void(TStream&)>& write);
void ReplaceFileAtomically(const std::string& path, std::string_view contents);

}  // namespace vcl
