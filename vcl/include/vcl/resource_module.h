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
    static std::filesystem::path NameFor(const std::filesystem::path& moduleFile);
    // The resource module of `moduleFile`, or nothing when there is none or it cannot be opened.
    static std::optional<TResourceModule> FindFor(const std::filesystem::path& moduleFile) noexcept;

    TResourceModule(TResourceModule&& other) noexcept;
    TResourceModule& operator=(TResourceModule&& other) noexcept;
    TResourceModule(const TResourceModule&) = delete;
    TResourceModule& operator=(const TResourceModule&) = delete;
    ~TResourceModule();

    const std::string& FileName() const { return fileName_; }
    bool IsSharedObject() const { return library_ != nullptr; }

  private:
    TResourceModule(std::string fileName, void* library, int descriptor);
    void Release() noexcept;

    std::string fileName_;
    void* library_ = nullptr;  // dlopen handle when the module is a shared object
    int descriptor_ = -1;      // open file otherwise
};

}  // namespace vcl
