#pragma once
// A separate resource module that belongs to a package file. Naming rule: the file's own path
// with ".res" appended ("hgmpanel.so" -> "hgmpanel.so.res"), in the same folder; it must be a
// regular file (a folder or a pipe of that name is none). A shared object is loaded with the
// dynamic loader; any other file is opened and held. Either is released exactly once, when the
// owning TResourceModule goes.
#include <filesystem>
#include <optional>
#include <string>

namespace vcl {

class TResourceModule {
  public:
    static std::filesystem::path NameFor(const std::filesystem::path& ModuleFile);
    // The resource module of ModuleFile, or nothing when there is none or it cannot be opened.
    static std::optional<TResourceModule> FindFor(const std::filesystem::path& ModuleFile) noexcept;

    TResourceModule(TResourceModule&& Other) noexcept;
    TResourceModule& operator=(TResourceModule&& Other) noexcept;
    TResourceModule(const TResourceModule&) = delete;
    TResourceModule& operator=(const TResourceModule&) = delete;
    ~TResourceModule();

    const std::string& FileName() const { return FileName_; }
    bool IsSharedObject() const { return Library_ != nullptr; }

  private:
    TResourceModule(std::string FileName, void* Library, int Descriptor);
    void Release() noexcept;

    std::string FileName_;
    void* Library_ = nullptr;  // dlopen handle when the module is a shared object
    int Descriptor_ = -1;      // open file otherwise
};

}  // namespace vcl
