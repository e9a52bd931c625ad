#pragma once
// A separate resource module that belongs to a package file. Naming rule: the file's own path
// with ".res" appended ("hgmpanel.so" -> "hgmpanel.so.res"), in the same folder; it must be a
// regular file (a folder or a pipe of that name is none).
//
// A resource module holds resources, not code, and the user never named it: it is mapped
// read-only as data and parsed, never handed to the dynamic loader, so nothing in it runs, not
// even when it is a shared object with constructors. Its resources are, for an ELF file, its
// sections that hold bytes, by section name; any other file (or an ELF file that does not parse)
// has none by name, only its bytes. The mapping is released exactly once, when the owning
// TResourceModule goes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

class TResourceModule {
  public:
    // Larger files are no resource module of a package.
    static constexpr std::uint64_t kMaxSize = std::uint64_t{1} << 28;

    static std::filesystem::path NameFor(const std::filesystem::path& moduleFile);
    // The resource module of `moduleFile`, or nothing when there is none or it cannot be opened.
    static std::optional<TResourceModule> FindFor(const std::filesystem::path& moduleFile) noexcept;

    TResourceModule(TResourceModule&& other) noexcept;
    TResourceModule& operator=(TResourceModule&& other) noexcept;
    TResourceModule(const TResourceModule&) = delete;
    TResourceModule& operator=(const TResourceModule&) = delete;
    ~TResourceModule();

    const std::string& FileName() const noexcept { return fileName_; }
    // The whole file as mapped.
    std::span<const std::uint8_t> Data() const noexcept;
    // The resource of this name, or nothing when the module has none of it.
    std::optional<std::span<const std::uint8_t>> Resource(std::string_view name) const noexcept;
    std::vector<std::string> ResourceNames() const;

  private:
    struct Entry {
        std::string name;
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
    };

    TResourceModule(std::string fileName, void* mapping, std::size_t size);
    void Release() noexcept;

    std::string fileName_;
    void* mapping_ = nullptr;  // null for an empty file
    std::size_t size_ = 0;
    std::vector<Entry> resources_;
};

}  // namespace vcl
