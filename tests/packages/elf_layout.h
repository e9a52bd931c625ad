#pragma once
// Where things lie in a well-formed 64-bit ELF file, found through its own headers, so that a
// test can damage one table of a real package.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace packages_test {

class Layout {
  public:
    explicit Layout(const std::string& bytes) : bytes_(bytes) {
        header_ = Read<Elf64_Ehdr>(0);
        for (std::size_t i = 0; i < header_.e_shnum; ++i) {
            sections_.push_back(Read<Elf64_Shdr>(header_.e_shoff + i * sizeof(Elf64_Shdr)));
        }
    }
    template <typename T>
    T Read(std::size_t at) const {
        T value;
        std::memcpy(&value, bytes_.data() + at, sizeof value);
        return value;
    }
    std::pair<std::size_t, std::size_t> ProgramHeaders() const {
        return {header_.e_phoff, header_.e_phnum * sizeof(Elf64_Phdr)};
    }
    // Offset and size of the first section of this type, or of this name.
    std::pair<std::size_t, std::size_t> Section(std::uint32_t type) const {
        for (const Elf64_Shdr& s : sections_) {
            if (s.sh_type == type) return {s.sh_offset, s.sh_size};
        }
        ADD_FAILURE() << "no section of type " << type;
        return {0, 0};
    }
    std::pair<std::size_t, std::size_t> Section(const std::string& name) const {
        const Elf64_Shdr& names = sections_.at(header_.e_shstrndx);
        for (const Elf64_Shdr& s : sections_) {
            if (bytes_.c_str() + names.sh_offset + s.sh_name == name)
                return {s.sh_offset, s.sh_size};
        }
        ADD_FAILURE() << "no section " << name;
        return {0, 0};
    }
    // The file offset of the dynamic entry with this tag.
    std::size_t DynamicEntry(std::int64_t tag) const {
        const auto [at, size] = Section(SHT_DYNAMIC);
        for (std::size_t i = 0; i + sizeof(Elf64_Dyn) <= size; i += sizeof(Elf64_Dyn)) {
            if (Read<Elf64_Dyn>(at + i).d_tag == tag) return at + i;
        }
        ADD_FAILURE() << "no dynamic entry with tag " << tag;
        return 0;
    }

  private:
    const std::string& bytes_;
    Elf64_Ehdr header_{};
    std::vector<Elf64_Shdr> sections_;
};

}  // namespace packages_test
