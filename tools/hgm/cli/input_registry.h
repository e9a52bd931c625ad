#pragma once
// InputRegistry: the files a run reads, by device and inode (symbolic links followed), so that
// no output of the run can replace one of them, whatever name either is given by.
#include <sys/types.h>

#include <mutex>
#include <set>
#include <string>
#include <utility>

struct stat;

namespace hgm::cli {

class InputRegistry {
  public:
    // Records the file `path` names; a name that names nothing (yet) is skipped.
    void Add(const std::string& path);
    // Records the file an open descriptor reads (standard input when it is a file, say).
    void Add(int descriptor);
    void Add(const struct stat& info);
    // Whether writing `path` would replace a file of this run: the same file after symbolic
    // links, whether by the same name, another link to it, or a link to it.
    bool IsInput(const std::string& path) const;

  private:
    mutable std::mutex mutex_;
    std::set<std::pair<dev_t, ino_t>> files_;
};

// The registry of this process's run: commands record their inputs in it as they take them, and
// every output is checked against it before it is written.
InputRegistry& RunInputs();

}  // namespace hgm::cli
