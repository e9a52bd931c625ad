#pragma once
// A checked reader of 64-bit little-endian ELF files: sections by name, the dynamic symbols with
// their versions, the needed libraries. Every offset and size taken from the file is checked
// against the bytes present before it is used, so a lying header yields a reason, not a crash.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vcl::elf {

struct Section {
    std::string name;
    std::uint32_t type = 0;
    std::uint64_t address = 0;  // where it is loaded; 0 for a section that is not
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t link = 0;
    std::uint64_t flags = 0;
    std::uint64_t entrySize = 0;
};

struct DynamicSymbol {
    std::string name;
    std::string version;         // empty when the symbol carries no version of its own
    bool defaultVersion = true;  // false for a hidden ("name@VERSION") entry
    bool defined = false;        // defined in this file, not imported
    bool global = false;         // global or weak binding
    bool absolute = false;       // SHN_ABS, e.g. the linker's version-definition symbols
};

// Thrown with the bare reason; callers prefix the file name.
class FormatError : public std::exception {
  public:
    explicit FormatError(std::string reason) : reason_(std::move(reason)) {}
    const char* what() const noexcept override { return reason_.c_str(); }

  private:
    std::string reason_;
};

class File {
  public:
    // Largest file we read at all; a package is far smaller.
    static constexpr std::uint64_t kMaxFileSize = std::uint64_t{1} << 28;

    // Throws FormatError when the bytes are not a 64-bit little-endian ELF file with sound
    // section headers.
    explicit File(std::vector<std::uint8_t> bytes);
    static File Read(const std::filesystem::path& path);  // also FormatError on I/O faults
    // Reads bytes that stay the caller's (a mapped file): they must outlive the File, which
    // cannot change them.
    static File View(std::span<const std::uint8_t> bytes);
    // Moves keep the bytes where they are; a copy would leave its view in the original.
    File(File&&) noexcept = default;
    File& operator=(File&&) noexcept = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    const std::vector<Section>& Sections() const { return sections_; }
    const Section* FindSection(std::string_view name) const;
    std::span<const std::uint8_t> Contents(const Section& section) const;
    std::span<std::uint8_t> MutableContents(
        const Section& section);  // of a File that owns its bytes
    std::uint16_t FileType() const { return fileType_; }

    std::vector<DynamicSymbol> DynamicSymbols() const;
    std::vector<std::string> NeededLibraries() const;

    std::span<const std::uint8_t> Bytes() const { return bytes_; }

    // The record of type T at `offset` in the file; FormatError naming `what` when it does not
    // lie wholly within the file.
    template <typename T>
    T RecordAt(std::uint64_t offset, const char* what) const {
        if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T)) {
            throw FormatError(std::string(what) + " lies outside the file");
        }
        T value;
        std::memcpy(&value, bytes_.data() + offset, sizeof(T));
        return value;
    }

  private:
    File(std::vector<std::uint8_t> owned, std::span<const std::uint8_t> bytes);
    const Section* SectionOfType(std::uint32_t type) const;
    std::string StringAt(const Section& table, std::uint64_t offset) const;

    std::vector<std::uint8_t> owned_;      // empty for a view
    std::span<const std::uint8_t> bytes_;  // into owned_ or the caller's bytes
    std::vector<Section> sections_;
    std::uint16_t fileType_ = 0;
};

// The classic System V hash of a symbol name, as DT_HASH uses it.
std::uint32_t SysvHash(std::string_view name);
// The GNU hash of a symbol name, as DT_GNU_HASH uses it.
std::uint32_t GnuHash(std::string_view name);

}  // namespace vcl::elf
