/*
 * Finds and maps the resource file that sits beside a module and offers its ELF sections as named
 * byte ranges. FindFor opens the file, checks it, maps it read-only and hands the mapping to a
 * TResourceModule before parsing; a failure to open, check or map it gives nullopt. Resource
 * entries store offsets into the mapping, so each lookup starts from Data. The object is the sole
 * owner of the mapping, which moves along with it.
 */
#include "vcl/resource_module.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "packages/elf_file.h"

namespace vcl {
namespace {

// Closes the descriptor at the end of FindFor; the mapping does not need it.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::filesystem::path TResourceModule::NameFor(const std::filesystem::path& moduleFile) {
    std::filesystem::path name = moduleFile;
    // The suffix is appended, not substituted: libfoo.so gives libfoo.so.res.
    name += ".res";
    return name;
}

std::optional<TResourceModule> TResourceModule::FindFor(
    const std::filesystem::path& moduleFile) noexcept {
    try {
        std::string name = NameFor(moduleFile).string();
        // Not blocking, so that a pipe of that name cannot hold the load up; only a regular
        // file can be a resource module.
        const Descriptor file{::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
        if (file.fd < 0) return std::nullopt;
        struct stat status {};
        // Checked on the open descriptor, so the status belongs to the very file that gets mapped.
        if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
        const auto size = static_cast<std::uint64_t>(status.st_size);
        if (size > kMaxSize) return std::nullopt;
        void* mapping = nullptr;
        // mmap refuses a length of zero; an empty file therefore keeps a null mapping and yields
        // empty Data.
        if (size > 0) {
            mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.fd, 0);
            if (mapping == MAP_FAILED) return std::nullopt;
        }
        // From here the module owns the mapping, whatever happens while it is parsed.
        TResourceModule module(std::move(name), mapping, static_cast<std::size_t>(size));
        try {
            const elf::File image = elf::File::View(module.Data());
            for (const elf::Section& section : image.Sections()) {
                // Null and NOBITS sections have no bytes in the file, and a section without a name
                // could not be looked up.
                if (section.type == SHT_NULL || section.type == SHT_NOBITS || section.size == 0 ||
                    section.name.empty()) {
                    continue;
                }
                module.resources_.push_back({section.name, section.offset, section.size});
            }
        } catch (const elf::FormatError&) {
            // Not an ELF file, or a broken one: still the package's resource file, as bytes.
            module.resources_.clear();
        }
        return module;
    } catch (...) {
        return std::nullopt;
    }
}

TResourceModule::TResourceModule(std::string fileName, void* mapping, std::size_t size)
    : fileName_(std::move(fileName)), mapping_(mapping), size_(size) {}

// The source is left with a null mapping, so its destructor unmaps nothing.
TResourceModule::TResourceModule(TResourceModule&& other) noexcept
    : fileName_(std::move(other.fileName_)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      resources_(std::move(other.resources_)) {}

TResourceModule& TResourceModule::operator=(TResourceModule&& other) noexcept {
    if (this != &other) {
        // The old mapping has to go before the pointer is overwritten, or it would leak.
        Release();
        fileName_ = std::move(other.fileName_);
        mapping_ = std::exchange(other.mapping_, nullptr);
        size_ = std::exchange(other.size_, 0);
        resources_ = std::move(other.resources_);
    }
    return *this;
}

TResourceModule::~TResourceModule() {
    Release();
}

void TResourceModule::Release() noexcept {
    if (mapping_ != nullptr) ::munmap(std::exchange(mapping_, nullptr), size_);
    size_ = 0;
    resources_.clear();
}

std::span<const std::uint8_t> TResourceModule::Data() const noexcept {
    if (mapping_ == nullptr) return {};
    return {static_cast<const std::uint8_t*>(mapping_), size_};
}

// The first section of that name wins. The span points into the mapping and is valid until the
// owning module is destroyed or assigned over; a move keeps the address.
std::optional<std::span<const std::uint8_t>> TResourceModule::Resource(
    std::string_view name) const noexcept {
    for (const Entry& entry : resources_) {
        if (entry.name == name) return Data().subspan(entry.offset, entry.size);
    }
    return std::nullopt;
}

std::vector<std::string> TResourceModule::ResourceNames() const {
    std::vector<std::string> names;
    for (const Entry& entry : resources_) names.push_back(entry.name);
    return names;
}

}  // namespace vcl
