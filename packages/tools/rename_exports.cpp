// rename-exports FILE NAME...: gives a linked shared object dynamic symbols whose names hold
// '@'. Linkers read '@' in an object file's symbol as a version separator, so such symbols are
// linked with '$' in place of each '@'; this tool writes the '@' back into the dynamic (and the
// static) string table and rebuilds the System V hash table, which must be the only one
// (--hash-style=sysv). Every NAME must end up in the dynamic symbol table. The file is replaced
// whole through a temporary file, so a failure leaves it as it was.
#include <elf.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

#include "elf_file.h"

namespace {

using vcl::elf::File;
using vcl::elf::FormatError;
using vcl::elf::Section;

std::string Placeholder(std::string name) {
    std::replace(name.begin(), name.end(), '@', '$');
    return name;
}

std::string NameAt(std::span<const std::uint8_t> table, std::uint32_t offset) {
    if (offset >= table.size()) throw FormatError("a symbol name lies outside its table");
    const char* begin = reinterpret_cast<const char*>(table.data() + offset);
    const void* end = std::memchr(begin, '\0', table.size() - offset);
    if (end == nullptr) throw FormatError("a symbol name is not terminated");
    return std::string(begin, static_cast<const char*>(end));
}

// Renames the symbols of one symbol table in its string table; returns the names now present.
std::vector<std::string> Rename(File& image, const Section& symbols,
                                const std::map<std::string, std::string>& renames) {
    if (symbols.link >= image.Sections().size()) throw FormatError(symbols.name + " has no names");
    const Section& strings = image.Sections()[symbols.link];
    const auto table = image.Contents(symbols);
    const std::size_t count = table.size() / sizeof(Elf64_Sym);
    std::vector<std::uint32_t> offsets(count);
    std::vector<std::string> expected(count);
    for (std::size_t i = 0; i < count; ++i) {
        Elf64_Sym sym;
        std::memcpy(&sym, table.data() + i * sizeof sym, sizeof sym);
        offsets[i] = sym.st_name;
        expected[i] = NameAt(image.Contents(strings), sym.st_name);
        if (const auto found = renames.find(expected[i]); found != renames.end()) {
            expected[i] = found->second;
        }
    }
    // Write each renamed name in place. Names may share storage (a suffix merged with a longer
    // name); the check below catches a rename that would change another symbol's name.
    const auto text = image.MutableContents(strings);
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(text.data() + offsets[i], expected[i].data(), expected[i].size());
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (NameAt(text, offsets[i]) != expected[i]) {
            throw FormatError("renaming would change the shared name of symbol " + expected[i]);
        }
    }
    return expected;
}

void RebuildHash(File& image, const Section& hash, const std::vector<std::string>& names) {
    const auto data = image.MutableContents(hash);
    if (data.size() < 8) throw FormatError("the hash table is truncated");
    std::uint32_t nbucket = 0;
    std::uint32_t nchain = 0;
    std::memcpy(&nbucket, data.data(), 4);
    std::memcpy(&nchain, data.data() + 4, 4);
    if (nbucket == 0 || nchain != names.size() ||
        data.size() != (2 + std::uint64_t{nbucket} + nchain) * 4) {
        throw FormatError("the hash table does not match the dynamic symbols");
    }
    std::vector<std::uint32_t> bucket(nbucket, 0);
    std::vector<std::uint32_t> chain(nchain, 0);
    for (std::uint32_t i = 1; i < nchain; ++i) {
        const std::uint32_t b = vcl::elf::SysvHash(names[i]) % nbucket;
        chain[i] = bucket[b];
        bucket[b] = i;
    }
    std::memcpy(data.data() + 8, bucket.data(), bucket.size() * 4);
    std::memcpy(data.data() + 8 + bucket.size() * 4, chain.data(), chain.size() * 4);
}

void Process(const std::filesystem::path& path, const std::vector<std::string>& wanted) {
    File image = File::Read(path);
    std::map<std::string, std::string> renames;
    for (const std::string& name : wanted) renames[Placeholder(name)] = name;

    const Section* dynsym = nullptr;
    const Section* hash = nullptr;
    for (const Section& s : image.Sections()) {
        if (s.type == SHT_GNU_HASH)
            throw FormatError("has a GNU hash table; link with --hash-style=sysv");
        if (s.type == SHT_DYNSYM) dynsym = &s;
        if (s.type == SHT_HASH) hash = &s;
    }
    if (dynsym == nullptr || hash == nullptr) throw FormatError("has no dynamic symbols to rename");
    const std::vector<std::string> names = Rename(image, *dynsym, renames);
    RebuildHash(image, *hash, names);
    for (const Section& s : image.Sections()) {
        if (s.type == SHT_SYMTAB) Rename(image, s, renames);
    }
    const std::set<std::string> present(names.begin(), names.end());
    for (const std::string& name : wanted) {
        if (!present.contains(name)) throw FormatError("exports no symbol " + name);
    }

    std::filesystem::path temporary = path;
    temporary += ".renaming";
    try {
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(image.Bytes().data()),
                      static_cast<std::streamsize>(image.Bytes().size()));
            if (!out) throw FormatError("could not be written");
        }
        std::filesystem::permissions(temporary, std::filesystem::status(path).permissions());
        std::filesystem::rename(temporary, path);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: rename-exports FILE NAME...\n";
        return 2;
    }
    const std::filesystem::path path = argv[1];
    try {
        Process(path, std::vector<std::string>(argv + 2, argv + argc));
    } catch (const std::exception& error) {
        std::cerr << "rename-exports: " << path.string() << ": " << error.what() << '\n';
        return 1;
    }
    return 0;
}
