/*
 * Remembers the device and inode of each recorded file in a mutex-guarded set and answers whether
 * a path leads to one of them. Each stat runs before the lock is taken, and a failed one records
 * nothing or answers false.
 */
#include "cli/input_registry.h"

#include <sys/stat.h>

namespace hgm::cli {

void InputRegistry::Add(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) Add(info);
}

void InputRegistry::Add(int descriptor) {
    struct stat info {};
    if (::fstat(descriptor, &info) == 0) Add(info);
}

void InputRegistry::Add(const struct stat& info) {
    const std::lock_guard lock(mutex_);
    files_.emplace(info.st_dev, info.st_ino);
}

bool InputRegistry::IsInput(const std::string& path) const {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;  // nothing there to replace
    const std::lock_guard lock(mutex_);
    return files_.count({info.st_dev, info.st_ino}) != 0;
}

InputRegistry& RunInputs() {
    static InputRegistry registry;
    return registry;
}

}  // namespace hgm::cli
