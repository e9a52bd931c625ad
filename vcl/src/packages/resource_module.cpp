#include "vcl/resource_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <utility>

namespace vcl {
namespace {

bool LooksLikeSharedObject(int descriptor) {
    std::array<char, 4> magic{};
    return ::pread(descriptor, magic.data(), magic.size(), 0) == 4 && std::memcmp(magic.data(),
                                                                                  "\x7f"
                                                                                  "ELF",
                                                                                  4) == 0;
}

}  // namespace

std::filesystem::path TResourceModule::NameFor(const std::filesystem::path& moduleFile) {
    std::filesystem::path name = moduleFile;
    name += ".res";
    return name;
}

std::optional<TResourceModule> TResourceModule::FindFor(
    const std::filesystem::path& moduleFile) noexcept {
    try {
        // Not const: it is moved into the result, so that no copy can fail once a handle is open.
        std::string name = NameFor(moduleFile).string();
        // Not blocking, so that a pipe of that name cannot hold the load up; only a regular
        // file can be a resource module.
        const int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (descriptor < 0) return std::nullopt;
        struct stat status {};
        if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(descriptor);
            return std::nullopt;
        }
        if (LooksLikeSharedObject(descriptor)) {
            if (void* library = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
                ::close(descriptor);
                return TResourceModule(std::move(name), library, -1);
            }
            // A broken shared object is still the package's resource file: hold it as a file.
        }
        return TResourceModule(std::move(name), nullptr, descriptor);
    } catch (...) {
        return std::nullopt;
    }
}

TResourceModule::TResourceModule(std::string fileName, void* library, int descriptor)
    : fileName_(std::move(fileName)), library_(library), descriptor_(descriptor) {}

TResourceModule::TResourceModule(TResourceModule&& other) noexcept
    : fileName_(std::move(other.fileName_)),
      library_(std::exchange(other.library_, nullptr)),
      descriptor_(std::exchange(other.descriptor_, -1)) {}

TResourceModule& TResourceModule::operator=(TResourceModule&& other) noexcept {
    if (this != &other) {
        Release();
        fileName_ = std::move(other.fileName_);
        library_ = std::exchange(other.library_, nullptr);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

TResourceModule::~TResourceModule() {
    Release();
}

void TResourceModule::Release() noexcept {
    if (library_ != nullptr) ::dlclose(std::exchange(library_, nullptr));
    if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
}

}  // namespace vcl
