/*
 * Parses a 64-bit little-endian ELF image, held either in a buffer the File owns or in bytes the
 * caller keeps. Both ways lead to one private constructor, which checks the header, the section
 * ranges and the section names before it fills sections_. Contents relies on those checks and
 * slices without repeating them. The symbol and library queries then walk such slices, checking
 * record and name offsets against the section they belong to. Malformed input ends in a
 * FormatError.
 */
#include "elf_file.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <map>

namespace vcl::elf {
namespace {

// Reads a trivially copyable record at an offset that has been checked against the buffer.
template <typename T>
T ReadAt(std::span<const std::uint8_t> bytes, std::uint64_t offset, const char* what) {
    // The offset is compared first, so the subtraction cannot wrap below zero.
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) {
        throw FormatError(std::string(what) + " lies outside the file");
    }
    T value;
    // Copied rather than cast, because a file offset need not be aligned for T.
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

bool FitsIn(std::uint64_t offset, std::uint64_t size, std::uint64_t total) {
    // Written with a subtraction because offset + size could wrap past 64 bits and pass for a
    // small number.
    return offset <= total && size <= total - offset;
}

}  // namespace

// Folds the top four bits back into bits 4 to 7 after each character and clears them, so the
// result stays below 2^28. For "ab" it is 0x61 * 16 + 0x62 = 0x672.
std::uint32_t SysvHash(std::string_view name) {
    std::uint32_t h = 0;
    for (const char c : name) {
        h = (h << 4) + static_cast<unsigned char>(c);
        const std::uint32_t g = h & 0xf0000000u;
        if (g != 0) h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

std::uint32_t GnuHash(std::string_view name) {
    std::uint32_t h = 5381;
    // The sum wraps modulo 2^32 as the hash requires. The cast keeps bytes above 127 positive
    // where char is signed. For "a" this gives 5381 * 33 + 97 = 177670.
    for (const char c : name) h = h * 33 + static_cast<unsigned char>(c);
    return h;
}

File::File(std::vector<std::uint8_t> bytes) : File(std::move(bytes), {}) {}

File File::View(std::span<const std::uint8_t> bytes) {
    // The empty first argument makes this a view: bytes_ then refers to the caller's data, and
    // MutableContents refuses to work.
    return File({}, bytes);
}

// A moved vector keeps its buffer, so a span into it stays valid when the File moves.
File::File(std::vector<std::uint8_t> owned, std::span<const std::uint8_t> bytes)
    : owned_(std::move(owned)),
      bytes_(owned_.empty() ? bytes : std::span<const std::uint8_t>(owned_)) {
    const std::span<const std::uint8_t> all = bytes_;
    // The length test must come first, since memcmp and the identification bytes read below need
    // that many bytes.
    if (all.size() < EI_NIDENT || std::memcmp(all.data(), ELFMAG, SELFMAG) != 0) {
        throw FormatError("not an ELF file");
    }
    if (all[EI_CLASS] != ELFCLASS64 || all[EI_DATA] != ELFDATA2LSB) {
        throw FormatError("not a 64-bit little-endian ELF file");
    }
    const auto header = ReadAt<Elf64_Ehdr>(all, 0, "the ELF header");
    fileType_ = header.e_type;
    if (header.e_shnum == 0) throw FormatError("the ELF file has no section headers");
    if (header.e_shentsize != sizeof(Elf64_Shdr)) {
        throw FormatError("section headers of unexpected size " +
                          std::to_string(header.e_shentsize));
    }
    if (!FitsIn(header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr), all.size())) {
        throw FormatError("the section header table lies outside the file");
    }
    if (header.e_shstrndx >= header.e_shnum) {
        throw FormatError("the section name table index " + std::to_string(header.e_shstrndx) +
                          " is out of range");
    }
    // All headers are read before any name is resolved, because the name table may come after the
    // sections that use it.
    std::vector<Elf64_Shdr> raw(header.e_shnum);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        raw[i] =
            ReadAt<Elf64_Shdr>(all, header.e_shoff + i * sizeof(Elf64_Shdr), "a section header");
        // A section of type SHT_NOBITS takes no space in the file, so its offset and size are not
        // held to the file's bounds.
        if (raw[i].sh_type != SHT_NOBITS && !FitsIn(raw[i].sh_offset, raw[i].sh_size, all.size())) {
            throw FormatError("section " + std::to_string(i) + " lies outside the file");
        }
    }
    const Elf64_Shdr& names = raw[header.e_shstrndx];
    // Such a table skipped the range check above, so its offset must not be followed.
    if (names.sh_type == SHT_NOBITS) throw FormatError("the section name table holds no bytes");
    sections_.reserve(raw.size());
    for (const Elf64_Shdr& s : raw) {
        Section section;
        if (s.sh_name >= names.sh_size) throw FormatError("a section name lies outside its table");
        const char* begin = reinterpret_cast<const char*>(all.data() + names.sh_offset + s.sh_name);
        const std::size_t room = names.sh_size - s.sh_name;
        // The search stops at the end of the table, so a name without a terminator cannot run on
        // into other data.
        const void* end = std::memchr(begin, '\0', room);
        if (end == nullptr) throw FormatError("a section name is not terminated");
        section.name.assign(begin, static_cast<const char*>(end));
        section.type = s.sh_type;
        section.address = s.sh_addr;
        // A section without bytes in the file may claim any offset; it is never looked into.
        section.offset = s.sh_type == SHT_NOBITS ? 0 : s.sh_offset;
        section.size = s.sh_type == SHT_NOBITS ? 0 : s.sh_size;
        section.link = s.sh_link;
        section.flags = s.sh_flags;
        section.entrySize = s.sh_entsize;
        sections_.push_back(std::move(section));
    }
}

// Loads the whole file into memory. The size is checked before the buffer is allocated, so an
// oversized file costs no memory.
File File::Read(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) throw FormatError("cannot be read: " + error.message());
    if (size > kMaxFileSize) throw FormatError("is too large to be a package");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FormatError("cannot be opened");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Catches a file that shrank after its size was taken, as well as read errors.
    if (static_cast<std::uint64_t>(in.gcount()) != size)
        throw FormatError("could not be read whole");
    return File(std::move(bytes));
}

// Returns the first match when several sections share the name, or nullptr when none does. The
// pointer leads into sections_, so it must not outlive the File.
const Section* File::FindSection(std::string_view name) const {
    for (const Section& s : sections_) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

const Section* File::SectionOfType(std::uint32_t type) const {
    for (const Section& s : sections_) {
        if (s.type == type) return &s;
    }
    return nullptr;
}

// The section must come from this File, whose constructor checked its range. A section without
// bytes in the file yields an empty span.
std::span<const std::uint8_t> File::Contents(const Section& section) const {
    return bytes_.subspan(section.offset, section.size);
}

std::span<std::uint8_t> File::MutableContents(const Section& section) {
    if (owned_.empty()) throw FormatError("a view of a file cannot be changed");
    return std::span<std::uint8_t>(owned_).subspan(section.offset, section.size);
}

// The offset counts from the start of the table. Both the first byte and the terminator must lie
// inside it, otherwise FormatError is thrown.
std::string File::StringAt(const Section& table, std::uint64_t offset) const {
    const auto data = Contents(table);
    if (offset >= data.size()) throw FormatError("a name lies outside " + table.name);
    const char* begin = reinterpret_cast<const char*>(data.data() + offset);
    const void* end = std::memchr(begin, '\0', data.size() - offset);
    if (end == nullptr) throw FormatError("a name in " + table.name + " is not terminated");
    return std::string(begin, static_cast<const char*>(end));
}

// Joins three tables: the symbols, their names in the linked string table, and a version index per
// symbol that is looked up among the version definitions. A file without dynamic symbols gives an
// empty list, while a damaged table throws.
std::vector<DynamicSymbol> File::DynamicSymbols() const {
    const Section* symtab = SectionOfType(SHT_DYNSYM);
    if (symtab == nullptr) return {};
    if (symtab->link >= sections_.size()) throw FormatError("the dynamic symbols have no names");
    const Section& strtab = sections_[symtab->link];
    const auto data = Contents(*symtab);
    const std::size_t count = data.size() / sizeof(Elf64_Sym);

    // Version index -> version name, from the version definitions.
    std::map<std::uint16_t, std::string> versionNames;
    if (const Section* verdef = SectionOfType(SHT_GNU_verdef)) {
        const auto defs = Contents(*verdef);
        std::uint64_t at = 0;
        // vd_next is unsigned, so the walk only moves forward; the guard also caps it at 4096
        // definitions.
        for (std::size_t guard = 0; guard < 4096; ++guard) {
            const auto def = ReadAt<Elf64_Verdef>(defs, at, "a version definition");
            if (def.vd_cnt > 0) {
                const auto aux = ReadAt<Elf64_Verdaux>(defs, at + def.vd_aux, "a version name");
                // The base definition names the file itself, not a version, so symbols that refer
                // to it keep an empty version.
                if (!(def.vd_flags & VER_FLG_BASE)) {
                    versionNames[def.vd_ndx] = StringAt(strtab, aux.vda_name);
                }
            }
            if (def.vd_next == 0) break;
            at += def.vd_next;
        }
    }
    std::span<const std::uint8_t> versym;
    if (const Section* vs = SectionOfType(SHT_GNU_versym)) versym = Contents(*vs);

    std::vector<DynamicSymbol> symbols;
    symbols.reserve(count);
    // Entry 0 of an ELF symbol table is a reserved null symbol, so the result for symbol i is at
    // position i - 1.
    for (std::size_t i = 1; i < count; ++i) {
        const auto sym = ReadAt<Elf64_Sym>(data, i * sizeof(Elf64_Sym), "a dynamic symbol");
        DynamicSymbol out;
        out.name = StringAt(strtab, sym.st_name);
        out.defined = sym.st_shndx != SHN_UNDEF;
        out.absolute = sym.st_shndx == SHN_ABS;
        const unsigned binding = ELF64_ST_BIND(sym.st_info);
        out.global = binding == STB_GLOBAL || binding == STB_WEAK;
        if (!versym.empty()) {
            // The version table runs parallel to the symbol table, with two bytes for each symbol,
            // the null one included.
            const auto index = ReadAt<std::uint16_t>(versym, i * 2, "a symbol version");
            // The top bit marks a hidden version and the rest is the index: 0x8002 is index 2, not
            // the default.
            out.defaultVersion = (index & 0x8000) == 0;
            const auto found = versionNames.find(static_cast<std::uint16_t>(index & 0x7fff));
            // An index without a definition in this file, such as that of an imported version,
            // leaves the version empty.
            if (found != versionNames.end()) out.version = found->second;
        }
        symbols.push_back(std::move(out));
    }
    return symbols;
}

std::vector<std::string> File::NeededLibraries() const {
    const Section* dynamic = SectionOfType(SHT_DYNAMIC);
    // A missing dynamic section or an invalid link counts as no dependencies here, unlike in
    // DynamicSymbols, which throws on a bad link.
    if (dynamic == nullptr || dynamic->link >= sections_.size()) return {};
    const Section& strtab = sections_[dynamic->link];
    const auto data = Contents(*dynamic);
    std::vector<std::string> needed;
    // An incomplete entry at the end of the section is ignored.
    for (std::uint64_t at = 0; at + sizeof(Elf64_Dyn) <= data.size(); at += sizeof(Elf64_Dyn)) {
        const auto entry = ReadAt<Elf64_Dyn>(data, at, "a dynamic entry");
        // DT_NULL ends the list even when the section has room for more entries.
        if (entry.d_tag == DT_NULL) break;
        if (entry.d_tag == DT_NEEDED) needed.push_back(StringAt(strtab, entry.d_un.d_val));
    }
    return needed;
}

}  // namespace vcl::elf
