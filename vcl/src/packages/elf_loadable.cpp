/*
 * Checks that a 64-bit ELF file holds together in the places a dynamic loader reads while it maps
 * the file, relocates it and calls its start-up functions, and throws FormatError at the first
 * rule that is broken. CheckLoadable hands the file to a LoadCheck, whose Run takes the steps in a
 * fixed order. The program headers become a list of loaded segments, and that list turns the
 * addresses in the dynamic section into file offsets, through which strings, hash tables, symbols,
 * versions and relocations are read. Later steps index and dereference what earlier ones have
 * stored and checked without testing it again, so the order matters. The last steps compare these
 * tables with the section headers and, where there is one, the full symbol table.
 */
#include "elf_loadable.h"

#include <elf.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vcl::elf {
namespace {

#if defined(__x86_64__)
// Each branch gives the machine's own constants the same names, so the checks below need no
// further conditionals. Another machine needs a complete set of these, and a look at the fixed 8
// and 16 byte widths and the Rela-only rule further down.
constexpr std::uint16_t kHostMachine = EM_X86_64;
constexpr std::uint32_t kRelNone = R_X86_64_NONE;
constexpr std::uint32_t kRelAbsolute = R_X86_64_64;
constexpr std::uint32_t kRelGlobData = R_X86_64_GLOB_DAT;
constexpr std::uint32_t kRelJumpSlot = R_X86_64_JUMP_SLOT;
constexpr std::uint32_t kRelRelative = R_X86_64_RELATIVE;
constexpr std::uint32_t kRelIRelative = R_X86_64_IRELATIVE;
constexpr std::uint32_t kRelTlsModule = R_X86_64_DTPMOD64;
constexpr std::uint32_t kRelTlsOffset = R_X86_64_DTPOFF64;
constexpr std::uint32_t kRelTlsStatic = R_X86_64_TPOFF64;
constexpr std::uint32_t kRelTlsDescriptor = R_X86_64_TLSDESC;
#elif defined(__aarch64__)
constexpr std::uint16_t kHostMachine = EM_AARCH64;
constexpr std::uint32_t kRelNone = R_AARCH64_NONE;
constexpr std::uint32_t kRelAbsolute = R_AARCH64_ABS64;
constexpr std::uint32_t kRelGlobData = R_AARCH64_GLOB_DAT;
constexpr std::uint32_t kRelJumpSlot = R_AARCH64_JUMP_SLOT;
constexpr std::uint32_t kRelRelative = R_AARCH64_RELATIVE;
constexpr std::uint32_t kRelIRelative = R_AARCH64_IRELATIVE;
constexpr std::uint32_t kRelTlsModule = R_AARCH64_TLS_DTPMOD;
constexpr std::uint32_t kRelTlsOffset = R_AARCH64_TLS_DTPREL;
constexpr std::uint32_t kRelTlsStatic = R_AARCH64_TLS_TPREL;
constexpr std::uint32_t kRelTlsDescriptor = R_AARCH64_TLSDESC;
#else
#error "the loader checks know the relocations of x86-64 and AArch64"
#endif

// Far more than a package needs, and little enough that a lying header cannot reserve the
// address space of the host.
constexpr std::uint64_t kMaxSpan = std::uint64_t{1} << 30;
// Version definitions and needs are a handful; a chain longer than this runs in a loop.
constexpr std::uint64_t kMaxVersionEntries = 4096;

// Subtracts instead of adding, so that a huge size cannot wrap around. FitsIn(90, 20, 100) fails
// because 20 > 10; with a size near 2^64, offset + size would wrap to a small number and seem to
// fit. The first test keeps total - offset from going below zero.
bool FitsIn(std::uint64_t offset, std::uint64_t size, std::uint64_t total) {
    return offset <= total && size <= total - offset;
}

// Clearing the lowest set bit leaves zero only when it was the sole one: 8 & 7 is 0, but 12 & 11
// is 8. Zero has to be excluded by hand.
bool IsPowerOfTwo(std::uint64_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

std::string Hex(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    // The body runs once before the test, so that zero gives "0x0" and not a bare "0x". Digits
    // come out lowest first and are put in front: 0x1f adds 'f', then '1'.
    do {
        text.insert(text.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return "0x" + text;
}

// The tag ranges that the ELF standard and its extensions define; anything else is damage.
bool IsKnownTag(std::int64_t tag) {
    // Tags are signed. A negative one becomes a number above DT_HIPROC here and so falls outside
    // all the ranges.
    const auto t = static_cast<std::uint64_t>(tag);
    return t < DT_NUM || (t >= DT_LOOS && t <= DT_HIOS) ||
           (t >= DT_VALRNGLO && t <= DT_ADDRRNGHI) || (t >= DT_VERSYM && t <= 0x6fffffff) ||
           (t >= DT_LOPROC && t <= DT_HIPROC);
}

// Tags that may appear more than once: each names another library.
bool MayRepeat(std::int64_t tag) {
    // ReadDynamic keeps these tags in lists; Entry does not find them, because they never enter
    // the map of single entries.
    return tag == DT_NEEDED || tag == DT_AUXILIARY || tag == DT_FILTER;
}

// The fields of a PT_LOAD header that the checks need. ReadSegments fills it by position, so the
// order of the fields must match the initializer there. Bytes from fileSize up to memorySize exist
// only in memory, as zeros.
struct Load {
    std::uint64_t offset = 0;
    std::uint64_t address = 0;
    std::uint64_t fileSize = 0;
    std::uint64_t memorySize = 0;
    std::uint32_t flags = 0;
};

// Holds the state of one check. It refers to the File and does not copy it, and views such as
// strings_ point into the file's bytes, so the File must outlive it. Run is meant to be called
// once per object, since the lists are filled and never cleared.
class LoadCheck {
  public:
    explicit LoadCheck(const File& image) : image_(image), size_(image.Bytes().size()) {}

    // Some dependencies are easy to miss. CheckDynamicValues makes the later *Entry(...)
    // dereferences valid, CheckStrings must come before anything calls StringAt, and
    // ReadHashTables sets the symbol count by which CheckSymbols sizes its tables.
    // NoteFullSymbolFunctions must come before CheckSections, which looks start-up functions up
    // among the addresses it gathers.
    void Run() {
        CheckHeader();
        ReadSegments();
        CheckSegmentPlacement();
        ReadDynamic();
        CheckDynamicValues();
        CheckStrings();
        ReadHashTables();
        CheckSymbols();
        CheckHashConsistency();
        CheckVersions();
        CheckRelocations();
        CheckInitAndFini();
        NoteFullSymbolFunctions();
        CheckSections();
        CheckAgainstFullSymbols();
    }

  private:
    // Throwing is how all checks report, so code after a failed test may rely on the tested
    // condition. The noreturn mark lets helpers such as MappedOrFail dereference right after it.
    [[noreturn]] static void Fail(const std::string& reason) { throw FormatError(reason); }

    // The file offset of [address, address + size) when it lies wholly within the part of one
    // segment that is read from the file.
    std::optional<std::uint64_t> Mapped(std::uint64_t address, std::uint64_t size) const {
        // Works by distance from the segment's start, so no sum can overflow. With a segment at
        // address 0x2000, offset 0x1000 and 0x500 bytes in the file, address 0x2100 with size 0x10
        // gives offset 0x1100. A size of zero is accepted even at the very end of the file part.
        for (const Load& load : loads_) {
            if (address < load.address) continue;
            const std::uint64_t into = address - load.address;
            if (into <= load.fileSize && size <= load.fileSize - into) return load.offset + into;
        }
        return std::nullopt;
    }
    std::uint64_t MappedOrFail(std::uint64_t address, std::uint64_t size,
                               const std::string& what) const {
        const auto offset = Mapped(address, size);
        if (!offset) Fail(what + " does not lie within the file's loaded segments");
        return *offset;
    }
    // The segment whose memory holds [address, address + size), the end included.
    const Load* InMemory(std::uint64_t address, std::uint64_t size) const {
        // Measures against memorySize where Mapped uses fileSize, so zero-filled memory such as
        // .bss counts too. The result points into loads_, which does not grow once ReadSegments is
        // done.
        for (const Load& load : loads_) {
            if (address < load.address) continue;
            const std::uint64_t into = address - load.address;
            if (into <= load.memorySize && size <= load.memorySize - into) return &load;
        }
        return nullptr;
    }
    bool InCode(std::uint64_t address) const {
        // Asks for one whole byte, so the address just past the end of a code segment is not code,
        // although InMemory with size 0 would accept it.
        const Load* load = InMemory(address, 1);
        return load != nullptr && (load->flags & PF_X) != 0;
    }
    bool InWritable(std::uint64_t address, std::uint64_t size) const {
        const Load* load = InMemory(address, size);
        return load != nullptr && (load->flags & PF_W) != 0;
    }

    std::optional<std::uint64_t> Entry(std::int64_t tag) const {
        // An absent tag and a tag with value 0 stay distinct, and the checks that only ask whether
        // a tag is present rely on that. ReadDynamic refuses duplicates, so there is one value at
        // most.
        const auto found = entries_.find(tag);
        if (found == entries_.end()) return std::nullopt;
        return found->second;
    }
    std::uint64_t Required(std::int64_t tag, const char* what) const {
        const auto value = Entry(tag);
        if (!value) Fail(std::string("the dynamic section names no ") + what);
        return *value;
    }

    std::string_view StringAt(std::uint64_t offset, const std::string& what) const {
        // The offset must lie strictly inside the table: one equal to its size would start past
        // the final zero byte. That byte is also what stops the view built below, which is
        // measured up to the next zero.
        if (offset >= strings_.size()) Fail(what + " lies outside the dynamic string table");
        // The table ends in a zero byte (checked), so every name in it is terminated.
        return std::string_view(strings_.data() + offset);
    }
    std::string SymbolName(std::uint32_t index) const {
        // Meant for messages: a nameless symbol 5 reads "#5". The index is not checked, so callers
        // pass only indexes below the symbol count.
        const std::string& name = symbolNames_[index];
        return name.empty() ? "#" + std::to_string(index) : name;
    }

    void CheckHeader() {
        // The copy in header_ serves the later steps, which take the program header table's place
        // and count from it.
        const auto header = image_.RecordAt<Elf64_Ehdr>(0, "the ELF header");
        header_ = header;
        if (header.e_ident[EI_VERSION] != EV_CURRENT || header.e_version != EV_CURRENT) {
            Fail("the ELF version is not 1");
        }
        // Both markings are accepted because GNU tools write the GNU one only when a file uses GNU
        // extensions, such as indirect functions, and the plain System V one otherwise.
        if (header.e_ident[EI_OSABI] != ELFOSABI_SYSV && header.e_ident[EI_OSABI] != ELFOSABI_GNU) {
            Fail("the file is made for another operating system");
        }
        if (header.e_machine != kHostMachine) {
            Fail("the file is made for another machine (" + std::to_string(header.e_machine) + ")");
        }
        if (header.e_ehsize != sizeof(Elf64_Ehdr)) Fail("the ELF header has an unexpected size");
    }

    void ReadSegments() {
        // PN_XNUM is no count: it says that the real number of headers stands in the first section
        // header. Such files are refused, not followed there.
        if (header_.e_phnum == 0 || header_.e_phnum == PN_XNUM) {
            Fail("the file has no usable program headers");
        }
        // The loop below steps by sizeof(Elf64_Phdr), so any other entry size would make it read
        // the wrong bytes.
        if (header_.e_phentsize != sizeof(Elf64_Phdr)) {
            Fail("program headers of unexpected size " + std::to_string(header_.e_phentsize));
        }
        // The count is widened to 64 bits before multiplying. Being a 16-bit value, it cannot
        // overflow the product.
        if (!FitsIn(header_.e_phoff, std::uint64_t{header_.e_phnum} * sizeof(Elf64_Phdr), size_)) {
            Fail("the program header table lies outside the file");
        }
        // This is the page size of the running host, so the verdict can differ between hosts:
        // segments aligned to 4096 pass with 4 KiB pages but fail with 64 KiB ones.
        const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
        std::uint64_t end = 0;
        for (std::uint64_t i = 0; i < header_.e_phnum; ++i) {
            const auto ph = image_.RecordAt<Elf64_Phdr>(header_.e_phoff + i * sizeof(Elf64_Phdr),
                                                        "a program header");
            const std::string which = "segment " + std::to_string(i);
            switch (ph.p_type) {
                case PT_LOAD:
                    // Memory beyond the file part is filled with zeros; the reverse, file bytes
                    // without memory to hold them, has no meaning.
                    if (ph.p_filesz > ph.p_memsz)
                        Fail(which + " holds more in the file than in memory");
                    if (!FitsIn(ph.p_offset, ph.p_filesz, size_))
                        Fail(which + " lies outside the file");
                    // An alignment of 0 passes, as 0 % page is 0, and the next check then uses the
                    // page size in its place. An alignment of 1 is a power of two but fails the
                    // page test.
                    if ((ph.p_align != 0 && !IsPowerOfTwo(ph.p_align)) || ph.p_align % page != 0) {
                        Fail(which + " is not aligned to memory pages");
                    }
                    // Mapping works in whole pages, so address and offset must be equal modulo the
                    // alignment. Address 0x3df0 with offset 0x2df0 differs by 0x1000, which fits 4
                    // KiB pages. When the offset is the larger the subtraction wraps, which does
                    // no harm, because a power of two divides 2^64.
                    if ((ph.p_vaddr - ph.p_offset) % std::max(ph.p_align, page) != 0) {
                        Fail(which + ": its address and its file offset disagree");
                    }
                    // The first comparison keeps the subtraction in the second from wrapping.
                    // Afterwards address plus size is at most kMaxSpan, so the sum stored in end
                    // cannot overflow.
                    if (ph.p_vaddr > kMaxSpan || ph.p_memsz > kMaxSpan - ph.p_vaddr) {
                        Fail(which + " spans more memory than a package can need");
                    }
                    // Segments must come in ascending order, and one may begin exactly where the
                    // last ended. Hence a non-empty range lies in at most one segment, and the
                    // lookups can stop at the first match.
                    if (ph.p_vaddr < end) Fail(which + " overlaps or precedes the one before it");
                    end = ph.p_vaddr + ph.p_memsz;
                    loads_.push_back(
                        {ph.p_offset, ph.p_vaddr, ph.p_filesz, ph.p_memsz, ph.p_flags});
                    break;
                case PT_DYNAMIC:
                    // The lookups through dynamic_ assume a single answer. With two such segments,
                    // these checks and a loader could each follow a different one.
                    if (dynamic_) Fail("the file has two dynamic segments");
                    dynamic_ = ph;
                    break;
                case PT_TLS:
                    if (tls_) Fail("the file has two thread-local segments");
                    tls_ = ph;
                    break;
                case PT_PHDR:
                    if (phdr_) Fail("the file has two program header segments");
                    phdr_ = ph;
                    break;
                case PT_GNU_RELRO:
                    if (relro_) Fail("the file has two read-only-after-relocation segments");
                    relro_ = ph;
                    break;
                // Notes may come in several segments, so they are collected here and walked in
                // CheckSegmentPlacement, once all loadable segments are known.
                case PT_NOTE:
                case PT_GNU_PROPERTY:
                    notes_.push_back(ph);
                    break;
                case PT_GNU_EH_FRAME:
                    frames_ = ph;
                    break;
                // The interpreter's path is not used by any later check; it only has to lie within
                // the file.
                case PT_INTERP:
                    if (!FitsIn(ph.p_offset, ph.p_filesz, size_)) {
                        Fail(which + " lies outside the file");
                    }
                    break;
                // Other types, such as the one that gives the stack's permissions, are passed over
                // without a check.
                default:
                    break;
            }
        }
        // Every later step needs at least one segment to translate addresses, and
        // CheckSegmentPlacement dereferences dynamic_ without asking again.
        if (loads_.empty()) Fail("the file has no loadable segment");
        if (!dynamic_) Fail("the file has no dynamic section");
    }

    // A segment that the loader reads in memory must lie in a loaded part of the file, at the
    // place its file offset says.
    void CheckWithin(const Elf64_Phdr& ph, const std::string& what) const {
        if (ph.p_filesz > ph.p_memsz) Fail(what + " holds more in the file than in memory");
        // Only the file part is looked up. The memory size may reach further, as it does for
        // thread-local data that starts out as zeros.
        const auto offset = Mapped(ph.p_vaddr, ph.p_filesz);
        if (!offset) Fail(what + " does not lie within the file's loaded segments");
        // An empty file part has no bytes that could be misplaced, so its offset is not compared.
        // A thread-local segment made up of zeros alone is such a case.
        if (ph.p_filesz != 0 && *offset != ph.p_offset) {
            Fail(what + ": its address and its file offset disagree");
        }
    }

    void CheckSegmentPlacement() {
        CheckWithin(*dynamic_, "the dynamic section");
        // An entry is 16 bytes, so a size of 0x1f0 gives 31 entries and 0x1f8 is refused.
        // ReadDynamic divides by the same size and relies on there being no remainder.
        if (dynamic_->p_filesz == 0 || dynamic_->p_filesz % sizeof(Elf64_Dyn) != 0) {
            Fail("the dynamic section has a size that is no whole number of entries");
        }
        // The loader writes the load address into some of the entries.
        if (!InWritable(dynamic_->p_vaddr, dynamic_->p_filesz)) {
            Fail("the dynamic section lies in a read-only segment");
        }
        if (tls_) {
            CheckWithin(*tls_, "the thread-local segment");
            // CheckWithin bounds only the file part, so the memory size needs its own limit.
            // Alignments of 0 and 1 both mean that none is asked for.
            if (tls_->p_memsz > kMaxSpan) Fail("the thread-local segment is too large");
            if (tls_->p_align > 1 && !IsPowerOfTwo(tls_->p_align)) {
                Fail("the thread-local segment has an alignment that is no power of two");
            }
        }
        if (phdr_) {
            const std::uint64_t size = std::uint64_t{header_.e_phnum} * sizeof(Elf64_Phdr);
            // Mapped returns an empty optional for an address outside the segments, and that
            // compares unequal to any offset. The one comparison therefore covers both a wrong
            // place and no place at all.
            if (phdr_->p_filesz != size || Mapped(phdr_->p_vaddr, size) != header_.e_phoff) {
                Fail("the program header segment does not point at the program headers");
            }
        }
        // Asks for memory and not for file bytes, because this region may run on into the
        // zero-filled part of its segment.
        if (relro_ && InMemory(relro_->p_vaddr, relro_->p_memsz) == nullptr) {
            Fail("the read-only-after-relocation segment lies outside the loaded segments");
        }
        if (frames_) CheckWithin(*frames_, "the unwinding table");
        for (const Elf64_Phdr& note : notes_) CheckNotes(note);
    }

    void CheckNotes(const Elf64_Phdr& ph) const {
        if (!FitsIn(ph.p_offset, ph.p_filesz, size_)) Fail("a note segment lies outside the file");
        if (Mapped(ph.p_vaddr, ph.p_filesz) == std::nullopt) {
            Fail("a note segment does not lie within the file's loaded segments");
        }
        // The description starts, and the next note follows, at the segment's alignment.
        const std::uint64_t align = ph.p_align == 8 ? 8 : 4;
        // Rounds up to the next multiple of the alignment. With 4, a name of 5 bytes and a
        // description of 18 give 12 + 5 = 17, padded to 20, then 20 + 18 = 38, padded to 40.
        const auto padded = [&](std::uint64_t n) { return (n + align - 1) / align * align; };
        std::uint64_t at = 0;
        // The size of a note is at least that of its header, so the loop always advances, and it
        // is checked against the rest of the segment, so the subtraction never wraps. The name and
        // description lengths are 32-bit values added in 64 bits and cannot overflow. A remainder
        // shorter than a header is ignored.
        while (ph.p_filesz - at >= sizeof(Elf64_Nhdr)) {
            const auto note = image_.RecordAt<Elf64_Nhdr>(ph.p_offset + at, "a note");
            const std::uint64_t size =
                padded(padded(sizeof(Elf64_Nhdr) + std::uint64_t{note.n_namesz}) + note.n_descsz);
            if (size > ph.p_filesz - at) Fail("a note runs past the end of its segment");
            at += size;
        }
    }

    void ReadDynamic() {
        const std::uint64_t count = dynamic_->p_filesz / sizeof(Elf64_Dyn);
        bool ended = false;
        for (std::uint64_t i = 0; i < count; ++i) {
            const auto entry = image_.RecordAt<Elf64_Dyn>(
                dynamic_->p_offset + i * sizeof(Elf64_Dyn), "a dynamic entry");
            // What follows the first end marker is not read, since linkers often leave spare empty
            // entries there.
            if (entry.d_tag == DT_NULL) {
                ended = true;
                break;
            }
            if (!IsKnownTag(entry.d_tag)) {
                Fail("dynamic entry " + std::to_string(i) + " has the unknown tag " +
                     Hex(static_cast<std::uint64_t>(entry.d_tag)));
            }
            if (MayRepeat(entry.d_tag)) {
                // All three kinds go into libraryNames_, so that CheckStrings can test their
                // offsets. Only DT_NEEDED also goes into needed_, against which CheckVersions
                // matches the version needs.
                libraryNames_.push_back(entry.d_un.d_val);
                if (entry.d_tag == DT_NEEDED) needed_.push_back(entry.d_un.d_val);
            } else if (!entries_.emplace(entry.d_tag, entry.d_un.d_val).second) {
                // Reached when emplace finds the tag already there. With two values, a loader
                // might take the last while a check took the first.
                Fail("the dynamic section names tag " +
                     Hex(static_cast<std::uint64_t>(entry.d_tag)) + " twice");
            }
        }
        if (!ended) Fail("the dynamic section has no end marker");
    }

    void CheckDynamicValues() const {
        // Called for the failure alone; the values are fetched again through Entry where they are
        // used.
        Required(DT_STRTAB, "string table");
        Required(DT_STRSZ, "string table size");
        Required(DT_SYMTAB, "symbol table");
        // Here and in the similar tests below, a missing size entry counts as the expected size,
        // so only an entry that contradicts it fails.
        if (Entry(DT_SYMENT).value_or(sizeof(Elf64_Sym)) != sizeof(Elf64_Sym)) {
            Fail("the dynamic section gives symbols of unexpected size");
        }
        // One of the two tables is enough. CheckHashConsistency tests whichever is there, and both
        // if the file has both.
        if (!Entry(DT_HASH) && !Entry(DT_GNU_HASH)) Fail("the dynamic section names no hash table");
        // Only tables whose entries carry their addend are read further on. Letting these entries
        // through would leave relocations that no later check looks at.
        if (Entry(DT_REL) || Entry(DT_RELSZ) || Entry(DT_RELENT)) {
            Fail("the file has relocations without addends, which this machine does not use");
        }
        if (Entry(DT_RELAENT).value_or(sizeof(Elf64_Rela)) != sizeof(Elf64_Rela)) {
            Fail("the dynamic section gives relocations of unexpected size");
        }
        // Without its kind the loader skips the procedure linkage relocations.
        if (Entry(DT_JMPREL) && !Entry(DT_PLTREL)) {
            Fail(
                "the dynamic section does not say what kind the procedure linkage relocations are");
        }
        if (Entry(DT_PLTREL).value_or(DT_RELA) != DT_RELA) {
            Fail("the procedure linkage relocations are of an unexpected kind");
        }
        if (Entry(DT_RELRENT).value_or(sizeof(Elf64_Relr)) != sizeof(Elf64_Relr)) {
            Fail("the dynamic section gives relative relocations of unexpected size");
        }
        const auto pairs = {std::pair{DT_RELA, DT_RELASZ},
                            {DT_JMPREL, DT_PLTRELSZ},
                            {DT_RELR, DT_RELRSZ},
                            {DT_INIT_ARRAY, DT_INIT_ARRAYSZ},
                            {DT_FINI_ARRAY, DT_FINI_ARRAYSZ}};
        // Both or neither. The relocation and array checks can therefore dereference the size
        // entry as soon as they have found the table.
        for (const auto& [table, size] : pairs) {
            if (Entry(table).has_value() != Entry(size).has_value()) {
                Fail("the dynamic section names a table without its size, or a size without it");
            }
        }
        // The same fact can be stated in two ways, as a tag of its own or as a bit in DT_FLAGS,
        // and either one is enough to refuse the file.
        if (Entry(DT_TEXTREL) || (Entry(DT_FLAGS).value_or(0) & DF_TEXTREL) != 0) {
            Fail("the file's code would have to be patched when it is loaded");
        }
        if (Entry(DT_PREINIT_ARRAY) || Entry(DT_PREINIT_ARRAYSZ)) {
            Fail("the file has pre-initialization functions, which only programs may have");
        }
    }

    void CheckStrings() {
        // CheckDynamicValues has made sure that both entries exist. An empty table must fail here,
        // because calling back() on an empty view is undefined.
        const std::uint64_t size = *Entry(DT_STRSZ);
        if (size == 0) Fail("the dynamic string table is empty");
        const std::uint64_t offset =
            MappedOrFail(*Entry(DT_STRTAB), size, "the dynamic string table");
        strings_ =
            std::string_view(reinterpret_cast<const char*>(image_.Bytes().data() + offset), size);
        if (strings_.back() != '\0') Fail("the dynamic string table is not terminated");
        // Each call is made for its range check; the returned text is dropped. CheckVersions later
        // reads the needed names without a check of its own and depends on this loop.
        for (const std::uint64_t name : libraryNames_) StringAt(name, "a library name");
        for (const auto tag : {DT_SONAME, DT_RPATH, DT_RUNPATH}) {
            if (const auto value = Entry(tag)) StringAt(*value, "the library's own name or path");
        }
    }

    // Takes a file offset and not an address, so callers translate with Mapped or MappedOrFail
    // first.
    std::uint32_t Word(std::uint64_t offset) const {
        return image_.RecordAt<std::uint32_t>(offset, "a hash table entry");
    }

    void ReadHashTables() {
        std::optional<std::uint64_t> sysvCount;
        if (const auto hash = Entry(DT_HASH)) {
            // The table starts with two words, the number of buckets and of chains, so 8 bytes
            // must be there before its real size can be worked out.
            const std::uint64_t at = MappedOrFail(*hash, 8, "the hash table");
            const std::uint32_t buckets = Word(at);
            const std::uint32_t chains = Word(at + 4);
            if (buckets == 0) Fail("the hash table has no buckets");
            // The whole table must lie in the file before the vectors are sized, so a false count
            // cannot ask for more memory than the file backs. With 3 buckets and 10 chains it
            // takes 8 + 4 * 13 = 60 bytes, and the chains begin at byte 20.
            MappedOrFail(*hash, 8 + 4 * (std::uint64_t{buckets} + chains), "the hash table");
            sysvBuckets_.resize(buckets);
            sysvChains_.resize(chains);
            for (std::uint32_t i = 0; i < buckets; ++i) sysvBuckets_[i] = Word(at + 8 + 4 * i);
            for (std::uint32_t i = 0; i < chains; ++i) {
                sysvChains_[i] = Word(at + 8 + 4 * (std::uint64_t{buckets} + i));
            }
            // This table has one chain entry for each symbol, so the number of chains is the
            // number of symbols.
            sysvCount = chains;
        }
        // A GNU hash table tells how many symbols there are only when some are hashed; the
        // section header tells it always (and must agree with the loader's tables, see
        // CheckSections).
        std::uint64_t sectionCount = 0;
        for (const Section& section : image_.Sections()) {
            if (section.type == SHT_DYNSYM) sectionCount = section.size / sizeof(Elf64_Sym);
        }
        // The hash table's count is preferred because a loader uses that table; the section's size
        // serves only when there is none. CheckSections later requires the symbol section to have
        // this same size.
        symbolCount_ = sysvCount.value_or(sectionCount);
        if (symbolCount_ == 0) Fail("the symbol table is empty");
        if (const auto hash = Entry(DT_GNU_HASH)) {
            const std::uint64_t gnuCount = ReadGnuHash(*hash);
            const bool anyHashed = std::any_of(gnu_.buckets.begin(), gnu_.buckets.end(),
                                               [](std::uint32_t b) { return b != 0; });
            // Once a symbol is hashed, the chains reach to the last symbol and the counts must be
            // equal. With only empty buckets, ReadGnuHash returns just the index of the first
            // symbol that could be hashed, which may be lower but not higher. The equality also
            // keeps the indexes in CheckHashConsistency within the symbol table.
            if (anyHashed ? gnuCount != symbolCount_ : gnuCount > symbolCount_) {
                Fail("the GNU hash table disagrees about the number of symbols");
            }
        }
    }

    // Reads the GNU hash table and returns the number of symbols it implies.
    std::uint64_t ReadGnuHash(std::uint64_t address) {
        // Four words lead the table: the number of buckets, the first hashed symbol, the number of
        // filter words and the filter shift. The 8-byte filter words follow, then the 4-byte
        // buckets, then the chains.
        const std::uint64_t at = MappedOrFail(address, 16, "the GNU hash table");
        const std::uint32_t buckets = Word(at);
        gnu_.symbolOffset = Word(at + 4);
        const std::uint32_t bloomWords = Word(at + 8);
        gnu_.bloomShift = Word(at + 12);
        if (buckets == 0) Fail("the GNU hash table has no buckets");
        // Loaders pick the filter word with a mask, which equals a remainder only for a power of
        // two. Zero is refused as well, so the modulo in CheckHashConsistency has a valid divisor.
        if (!IsPowerOfTwo(bloomWords))
            Fail("the GNU hash table's filter has a size that is no power of two");
        // The hash has 32 bits, and shifting it by 32 or more would be undefined.
        if (gnu_.bloomShift >= 32) Fail("the GNU hash table's filter shift is out of range");
        // The distance from the table's start to its chains. One filter word and 3 buckets give 16
        // + 8 + 12 = 36. It is checked against the file before the vectors are sized.
        const std::uint64_t head = 16 + 8 * std::uint64_t{bloomWords} + 4 * std::uint64_t{buckets};
        MappedOrFail(address, head, "the GNU hash table");
        gnu_.bloom.resize(bloomWords);
        for (std::uint32_t i = 0; i < bloomWords; ++i) {
            gnu_.bloom[i] = image_.RecordAt<std::uint64_t>(at + 16 + 8 * std::uint64_t{i},
                                                           "the GNU hash filter");
        }
        gnu_.buckets.resize(buckets);
        for (std::uint32_t i = 0; i < buckets; ++i) {
            gnu_.buckets[i] = Word(at + 16 + 8 * std::uint64_t{bloomWords} + 4 * std::uint64_t{i});
        }
        // The chains run from the first hashed symbol to the last; each ends with its low bit
        // set. Each entry is walked once, so that buckets sharing a long chain cost no more.
        std::uint64_t count = gnu_.symbolOffset;
        std::vector<bool> walked;
        for (const std::uint32_t first : gnu_.buckets) {
            if (first == 0) continue;
            // Without this the subtraction below would wrap to an enormous chain index.
            if (first < gnu_.symbolOffset) Fail("the GNU hash table points at unhashed symbols");
            for (std::uint64_t i = first;; ++i) {
                const std::uint64_t index = i - gnu_.symbolOffset;
                // The table does not state the length of its chains, so each entry is looked up on
                // its own. A chain with no end mark stops here at the latest, when it leaves the
                // loaded file part.
                const auto offset = Mapped(address + head + 4 * index, 4);
                if (!offset) Fail("a chain of the GNU hash table runs outside the file");
                if (index >= walked.size()) walked.resize(index + 1, false);
                // Two buckets that lead into the same entry are refused, since a symbol belongs to
                // one bucket only.
                if (walked[index]) Fail("the GNU hash table's chains overlap");
                walked[index] = true;
                count = std::max(count, i + 1);
                if ((Word(*offset) & 1) != 0) break;
            }
        }
        // Kept as an address. CheckHashConsistency translates it again entry by entry, and can
        // dereference the result because this walk has found every one of those entries in the
        // file.
        gnu_.chainAddress = address + head;
        return count;
    }

    void CheckSymbols() {
        const std::uint64_t tableSize = symbolCount_ * sizeof(Elf64_Sym);
        const std::uint64_t at = MappedOrFail(*Entry(DT_SYMTAB), tableSize, "the symbol table");
        symbols_.resize(symbolCount_);
        symbolNames_.resize(symbolCount_);
        // All names are read before any symbol is judged, because SymbolName takes them from
        // symbolNames_ for its messages. Reading them also checks every name offset, that of
        // symbol 0 included.
        for (std::uint64_t i = 0; i < symbolCount_; ++i) {
            symbols_[i] = image_.RecordAt<Elf64_Sym>(at + i * sizeof(Elf64_Sym), "a symbol");
            symbolNames_[i] = std::string(StringAt(symbols_[i].st_name, "a symbol name"));
        }
        // Entry 0 is the reserved null symbol in every ELF symbol table, so the rules for real
        // symbols do not apply to it.
        for (std::uint64_t i = 1; i < symbolCount_; ++i) {
            const Elf64_Sym& sym = symbols_[i];
            const std::string name = SymbolName(static_cast<std::uint32_t>(i));
            const unsigned type = ELF64_ST_TYPE(sym.st_info);
            // An undefined local symbol would be taken as the file's own address 0.
            if (sym.st_shndx == SHN_UNDEF && ELF64_ST_BIND(sym.st_info) == STB_LOCAL) {
                Fail("symbol " + name + " is undefined but local");
            }
            // Undefined symbols have no place in this file, and the value of an absolute one is no
            // address within it, so the placement checks skip both.
            if (sym.st_shndx == SHN_UNDEF || sym.st_shndx == SHN_ABS) continue;
            // The remaining reserved section numbers, such as the one for common symbols, name no
            // real section. They must be refused before the number is compared with the section
            // count.
            if (sym.st_shndx >= SHN_LORESERVE) Fail("symbol " + name + " lies in no section");
            if (sym.st_shndx >= image_.Sections().size()) {
                Fail("symbol " + name + " belongs to a section that the file does not have");
            }
            if (type == STT_TLS) {
                // The value of a thread-local symbol is an offset into the thread-local segment,
                // not an address. One equal to the segment's size is allowed, so a symbol may mark
                // its end.
                if (!tls_ || sym.st_value > tls_->p_memsz) {
                    Fail("thread-local symbol " + name + " lies outside the thread-local segment");
                }
                continue;
            }
            // Size 0 lets a symbol stand exactly at the end of a segment, as markers for the end
            // of data do.
            if (InMemory(sym.st_value, 0) == nullptr) {
                Fail("symbol " + name + " lies outside the loaded segments");
            }
            // Stricter than the test above: a function needs at least one byte in an executable
            // segment.
            if ((type == STT_FUNC || type == STT_GNU_IFUNC) && !InCode(sym.st_value)) {
                Fail("function " + name + " lies outside the code");
            }
            // CheckSections uses these addresses to recognize start-up functions that lie outside
            // the usual sections.
            if (type == STT_FUNC) functionStarts_.insert(sym.st_value);
        }
    }

    // A symbol that others may look up: the hash tables must lead to it.
    bool IsExported(std::uint32_t index) const {
        // Weak symbols count as exported just like global ones, since only local binding is
        // excluded.
        const Elf64_Sym& sym = symbols_[index];
        return sym.st_shndx != SHN_UNDEF && ELF64_ST_BIND(sym.st_info) != STB_LOCAL;
    }

    void CheckHashConsistency() const {
        if (!sysvBuckets_.empty()) {
            // One list for all buckets, so an entry reached a second time fails whether its chain
            // loops or two buckets share it. It also bounds the walk: each symbol is visited once
            // at most.
            std::vector<bool> seen(symbolCount_, false);
            const auto buckets = static_cast<std::uint32_t>(sysvBuckets_.size());
            for (std::uint32_t b = 0; b < buckets; ++b) {
                for (std::uint32_t i = sysvBuckets_[b]; i != 0; i = sysvChains_[i]) {
                    // Must come first, because the index is used below in seen, in symbolNames_
                    // and, by the loop's own step, in sysvChains_. That vector has symbolCount_
                    // entries, since the count was taken from it.
                    if (i >= symbolCount_) Fail("the hash table points past the symbol table");
                    if (seen[i]) Fail("the hash table's chains run in a loop");
                    seen[i] = true;
                    // A lookup searches only the bucket that the name's hash selects, so a symbol
                    // filed under another bucket would never be found.
                    if (SysvHash(symbolNames_[i]) % buckets != b) {
                        Fail("the hash table does not match symbol " + SymbolName(i));
                    }
                }
            }
            // Runs after all chains have been walked, so an entry still unseen cannot be reached
            // by any lookup. Undefined and local symbols may be left out.
            for (std::uint32_t i = 1; i < symbolCount_; ++i) {
                if (!seen[i] && IsExported(i)) {
                    Fail("symbol " + SymbolName(i) + " is missing from the hash table");
                }
            }
        }
        if (!gnu_.buckets.empty()) {
            std::vector<bool> seen(symbolCount_, false);
            const auto buckets = static_cast<std::uint32_t>(gnu_.buckets.size());
            const std::uint64_t bloomWords = gnu_.bloom.size();
            for (std::uint32_t b = 0; b < buckets; ++b) {
                const std::uint32_t first = gnu_.buckets[b];
                if (first == 0) continue;
                for (std::uint32_t i = first;; ++i) {
                    // The index needs no range test: ReadGnuHash walked these same chains, and its
                    // count was found equal to the number of symbols.
                    if (seen[i]) Fail("the GNU hash table's chains overlap");
                    seen[i] = true;
                    const std::uint32_t hash = GnuHash(symbolNames_[i]);
                    const std::uint32_t stored = Word(
                        *Mapped(gnu_.chainAddress + 4 * std::uint64_t{i - gnu_.symbolOffset}, 4));
                    // The lowest bit of a stored hash marks the end of its chain, so only the
                    // other 31 bits are compared: 0x1234 matches a stored 0x1235. The bucket is
                    // tested with the full hash.
                    if (hash % buckets != b || (hash | 1) != (stored | 1)) {
                        Fail("the GNU hash table does not match symbol " + SymbolName(i));
                    }
                    // A loader asks the filter first and takes a symbol as absent unless both bits
                    // are set, so one missing bit hides a symbol that the chains do contain. With
                    // 2 filter words, a shift of 6 and hash 69, the word is 69 / 64 % 2 = 1 and
                    // the bits are 69 % 64 = 5 and 69 >> 6 = 1, a mask of 0x22.
                    const std::uint64_t word = gnu_.bloom[(hash / 64) % bloomWords];
                    const std::uint64_t bits =
                        (std::uint64_t{1} << (hash % 64)) |
                        (std::uint64_t{1} << ((hash >> gnu_.bloomShift) % 64));
                    if ((word & bits) != bits) {
                        Fail("the GNU hash table's filter hides symbol " + SymbolName(i));
                    }
                    if ((stored & 1) != 0) break;
                }
            }
            // This covers the symbols before the first hashed one too: they are in no chain, so
            // none of them may be exported.
            for (std::uint32_t i = 1; i < symbolCount_; ++i) {
                if (!seen[i] && IsExported(i)) {
                    Fail("symbol " + SymbolName(i) + " is missing from the GNU hash table");
                }
            }
        }
    }

    void CheckVersions() {
        std::uint32_t highest = 1;  // 0 local, 1 global: always known
        if (const auto address = Entry(DT_VERDEF)) {
            // A missing count reads as 0. At least one definition is counted before the
            // comparison, so a table without its count fails.
            const std::uint64_t expected = Entry(DT_VERDEFNUM).value_or(0);
            // The positions at and aux are addresses, and each step is relative to the record it
            // stands in. Every record is therefore looked up anew before it is read, wherever the
            // step has led.
            std::uint64_t at = *address;
            std::uint64_t count = 0;
            while (true) {
                // The links could lead back to an earlier record. The limit ends such a chain,
                // while the inner loop is bounded by its own 16-bit count.
                if (++count > kMaxVersionEntries) Fail("the version definitions do not end");
                const auto def = image_.RecordAt<Elf64_Verdef>(
                    MappedOrFail(at, sizeof(Elf64_Verdef), "a version definition"),
                    "a version definition");
                if (def.vd_version != VER_DEF_CURRENT)
                    Fail("a version definition has an unknown format");
                // The top bit of a version index is a flag that hides the version from plain
                // lookups, so it is masked off before the numbers are compared.
                highest = std::max<std::uint32_t>(highest, def.vd_ndx & 0x7fff);
                std::uint64_t aux = at + def.vd_aux;
                for (std::uint32_t k = 0; k < def.vd_cnt; ++k) {
                    const auto name = image_.RecordAt<Elf64_Verdaux>(
                        MappedOrFail(aux, sizeof(Elf64_Verdaux), "a version name"),
                        "a version name");
                    StringAt(name.vda_name, "a version name");
                    aux += name.vda_next;
                }
                if (def.vd_next == 0) break;
                at += def.vd_next;
            }
            if (count != expected)
                Fail("the version definitions are not as many as the dynamic section says");
        }
        if (const auto address = Entry(DT_VERNEED)) {
            const std::uint64_t expected = Entry(DT_VERNEEDNUM).value_or(0);
            std::uint64_t at = *address;
            std::uint64_t count = 0;
            while (true) {
                if (++count > kMaxVersionEntries) Fail("the version needs do not end");
                const auto need = image_.RecordAt<Elf64_Verneed>(
                    MappedOrFail(at, sizeof(Elf64_Verneed), "a version need"), "a version need");
                if (need.vn_version != VER_NEED_CURRENT)
                    Fail("a version need has an unknown format");
                // The loader takes for granted that the library named is one this file needs.
                const std::string_view file = StringAt(need.vn_file, "a needed library's name");
                // Compares the text and not the offsets, because the same name may stand in the
                // string table twice. Reading at n is valid since CheckStrings tested every offset
                // in this list.
                const bool isNeeded = std::any_of(
                    needed_.begin(), needed_.end(),
                    [&](std::uint64_t n) { return std::string_view(strings_.data() + n) == file; });
                if (!isNeeded)
                    Fail("a version need names " + std::string(file) +
                         ", which the file does not need");
                std::uint64_t aux = at + need.vn_aux;
                for (std::uint32_t k = 0; k < need.vn_cnt; ++k) {
                    const auto name = image_.RecordAt<Elf64_Vernaux>(
                        MappedOrFail(aux, sizeof(Elf64_Vernaux), "a needed version"),
                        "a needed version");
                    StringAt(name.vna_name, "a needed version's name");
                    // Needed versions share one numbering with the defined ones, so both loops
                    // raise the same maximum, which the symbol versions are then held against.
                    highest = std::max<std::uint32_t>(highest, name.vna_other & 0x7fff);
                    aux += name.vna_next;
                }
                if (need.vn_next == 0) break;
                at += need.vn_next;
            }
            if (count != expected)
                Fail("the version needs are not as many as the dynamic section says");
        }
        if (const auto address = Entry(DT_VERSYM)) {
            const std::uint64_t at =
                MappedOrFail(*address, 2 * symbolCount_, "the symbol versions");
            for (std::uint64_t i = 0; i < symbolCount_; ++i) {
                const auto version = image_.RecordAt<std::uint16_t>(at + 2 * i, "a symbol version");
                // With a highest index of 4, the entry 0x8003 is version 3 with the hidden flag
                // and passes, while 5 is refused.
                if ((version & 0x7fff) > highest) {
                    Fail("symbol " + SymbolName(static_cast<std::uint32_t>(i)) +
                         " has a version that the file does not define");
                }
            }
        }
    }

    // Relocations whose target lies in the initialization or finalization arrays, by address,
    // with the value they store there (when it does not depend on another module).
    void NoteArraySlot(std::uint64_t address, std::optional<std::uint64_t> value) {
        // An empty value means that the slot is relocated but its result is not known here.
        // CheckInitAndFini tells that apart from a slot with no entry at all, which it refuses.
        slotValues_[address] = value;
    }

    void CheckRelocationTable(std::int64_t tableTag, std::int64_t sizeTag, bool relativeFirst) {
        const auto address = Entry(tableTag);
        if (!address) return;
        // The size entry is sure to exist, because CheckDynamicValues accepts a table only
        // together with its size.
        const std::uint64_t size = *Entry(sizeTag);
        if (size % sizeof(Elf64_Rela) != 0) Fail("a relocation table has a partial entry");
        const std::uint64_t at = MappedOrFail(*address, size, "a relocation table");
        const std::uint64_t count = size / sizeof(Elf64_Rela);
        // DT_RELACOUNT speaks only of the main table, so for the procedure linkage table the
        // caller passes false and no entry is expected to be relative.
        const std::uint64_t relative = relativeFirst ? Entry(DT_RELACOUNT).value_or(0) : 0;
        if (relative > count)
            Fail("the dynamic section counts more relative relocations than there are");
        for (std::uint64_t i = 0; i < count; ++i) {
            const auto rel =
                image_.RecordAt<Elf64_Rela>(at + i * sizeof(Elf64_Rela), "a relocation");
            const auto type = static_cast<std::uint32_t>(ELF64_R_TYPE(rel.r_info));
            const auto symbol = static_cast<std::uint64_t>(ELF64_R_SYM(rel.r_info));
            const std::string which = "relocation " + std::to_string(i);
            // A loader may handle the counted entries in a fast loop that never looks at their
            // type, so another type among them would be applied wrongly.
            if (i < relative && type != kRelRelative) {
                Fail(which + " is counted as relative but is not");
            }
            // Comes before symbols_ is indexed, and applies to every type, even to those that use
            // no symbol.
            if (symbol >= symbolCount_) Fail(which + " names a symbol past the symbol table");
            std::uint64_t width = 8;
            std::optional<std::uint64_t> stored;
            if (type == kRelNone) {
                continue;
            } else if (type == kRelRelative) {
                // The relocated value is the load address plus the addend, so the addend is itself
                // an address in the file's own numbering and can be tested with InCode.
                stored = static_cast<std::uint64_t>(rel.r_addend);
            } else if (type == kRelIRelative) {
                // The loader calls the resolver that the addend points at.
                if (!InCode(static_cast<std::uint64_t>(rel.r_addend))) {
                    Fail(which + " calls a resolver outside the code");
                }
            } else if (type == kRelGlobData || type == kRelJumpSlot || type == kRelAbsolute) {
                // An absolute relocation may name symbol 0 and then stores its addend alone; the
                // other two have nothing to store without a symbol.
                if (symbol == 0 && type != kRelAbsolute) Fail(which + " names no symbol");
                const Elf64_Sym& sym = symbols_[symbol];
                // For a defined indirect function, the symbol's value is the address of a resolver
                // that gets called during relocation, so it must be code.
                if (sym.st_shndx != SHN_UNDEF && ELF64_ST_TYPE(sym.st_info) == STT_GNU_IFUNC &&
                    !InCode(sym.st_value)) {
                    Fail(which + " calls a resolver outside the code");
                }
                // Only a local symbol is sure to resolve to this file's own definition. A global
                // or weak one may be bound to another module's, so its value stays unknown.
                if (sym.st_shndx != SHN_UNDEF && sym.st_shndx != SHN_ABS &&
                    ELF64_ST_BIND(sym.st_info) == STB_LOCAL) {
                    stored = sym.st_value + static_cast<std::uint64_t>(rel.r_addend);
                }
            } else if (type == kRelTlsDescriptor) {
                // A descriptor is two words, a function pointer and its argument, so twice the
                // usual space must be writable.
                width = 16;
            } else if (type != kRelTlsModule && type != kRelTlsOffset && type != kRelTlsStatic) {
                Fail(which + " is of type " + std::to_string(type) +
                     ", which a package does not use");
            }
            // The whole written range must lie in one writable segment. Entries of type none have
            // already been skipped, since they write nothing.
            if (!InWritable(rel.r_offset, width))
                Fail(which + " writes outside the writable segments");
            if (InArrays(rel.r_offset)) NoteArraySlot(rel.r_offset, stored);
        }
    }

    void CheckRelativeRelocations() {
        const auto address = Entry(DT_RELR);
        if (!address) return;
        const std::uint64_t size = *Entry(DT_RELRSZ);
        if (size % sizeof(Elf64_Relr) != 0) Fail("the relative relocations have a partial entry");
        const std::uint64_t at = MappedOrFail(*address, size, "the relative relocations");
        // The address that the next bitmap starts from. It stays empty until the first address
        // entry, so a leading bitmap can be refused.
        std::optional<std::uint64_t> base;
        const auto relocate = [&](std::uint64_t target) {
            if (!InWritable(target, 8))
                Fail("a relative relocation writes outside the writable segments");
            // These relocations carry no addend in the table; it already lies at the target, and
            // the noted value is read from there.
            if (InArrays(target)) {
                // The addend is the value in the file at the target.
                const auto offset = Mapped(target, 8);
                NoteArraySlot(target, offset ? std::optional(image_.RecordAt<std::uint64_t>(
                                                   *offset, "a relocated value"))
                                             : std::nullopt);
            }
        };
        // An even entry is an address to relocate, an odd one a bitmap over the next 63 words. The
        // entries 0x3000 and 0x7 relocate 0x3000, then, as 0x7 >> 1 has bits 0 and 1 set, 0x3008
        // and 0x3010. The base moves from 0x3008 by 63 * 8 = 504 to 0x3200, so that a further
        // bitmap carries on from there.
        for (std::uint64_t i = 0; i < size / sizeof(Elf64_Relr); ++i) {
            const auto entry = image_.RecordAt<std::uint64_t>(at + i * 8, "a relative relocation");
            if ((entry & 1) == 0) {
                relocate(entry);
                base = entry + 8;
                continue;
            }
            if (!base) Fail("the relative relocations begin with a bitmap");
            // The lowest bit only marks the entry as a bitmap and is shifted out first. The loop
            // ends once no set bits remain, so the base is advanced by the full 63 words
            // separately.
            for (std::uint64_t bits = entry >> 1, k = 0; bits != 0; bits >>= 1, ++k) {
                if ((bits & 1) != 0) relocate(*base + 8 * k);
            }
            *base += 63 * 8;
        }
    }

    bool InArrays(std::uint64_t address) const {
        // Subtracts to stay clear of overflow. The answer is false for everything until
        // CheckRelocations has filled arrays_.
        for (const auto& [start, size] : arrays_) {
            if (address >= start && address - start < size) return true;
        }
        return false;
    }

    void CheckRelocations() {
        // The arrays must be known before any relocation table is read, because the table checks
        // note values only for targets inside them.
        for (const auto& [tableTag, sizeTag] :
             {std::pair{DT_INIT_ARRAY, DT_INIT_ARRAYSZ}, {DT_FINI_ARRAY, DT_FINI_ARRAYSZ}}) {
            if (const auto address = Entry(tableTag)) {
                const std::uint64_t size = *Entry(sizeTag);
                // Each entry is an 8-byte function pointer, and CheckInitAndFini steps through the
                // array by that size.
                if (size % 8 != 0)
                    Fail("an initialization or finalization array has a partial entry");
                if (!InWritable(*address, size)) {
                    Fail(
                        "an initialization or finalization array lies outside the writable "
                        "segments");
                }
                arrays_.emplace_back(*address, size);
            }
        }
        CheckRelocationTable(DT_RELA, DT_RELASZ, true);
        CheckRelocationTable(DT_JMPREL, DT_PLTRELSZ, false);
        CheckRelativeRelocations();
    }

    void CheckInitAndFini() const {
        for (const auto tag : {DT_INIT, DT_FINI}) {
            if (const auto address = Entry(tag); address && !InCode(*address)) {
                Fail("the initialization or finalization function lies outside the code");
            }
        }
        // The loader calls every entry of the arrays as it stands after relocation.
        for (const auto& [start, size] : arrays_) {
            // The sum cannot overflow and the steps land exactly on the end, because
            // CheckRelocations tested that the array lies in a segment and that its size is a
            // multiple of 8.
            for (std::uint64_t slot = start; slot < start + size; slot += 8) {
                const auto found = slotValues_.find(slot);
                // A slot without a relocation would keep a value that does not take the load
                // address into account, and calling it would jump to the wrong place.
                if (found == slotValues_.end()) {
                    Fail("an initialization or finalization function is not relocated");
                }
                // A slot whose value depends on another module or on a resolver's result has no
                // known address, so only known values are tested.
                if (found->second && !InCode(*found->second)) {
                    Fail("an initialization or finalization function lies outside the code");
                }
            }
        }
    }

    // The host reads a package's exports and needed libraries through the section headers; they
    // must describe the same tables that the loader uses.
    void CheckSections() const {
        // Ends in Fail and so throws: the code after a call to it runs only when the two sides
        // agree.
        const auto mismatch = [](const char* what) {
            Fail(std::string("the section headers and the dynamic section disagree about the ") +
                 what);
        };
        bool sawSymbols = false;
        bool sawDynamic = false;
        const auto& sections = image_.Sections();
        for (const Section& s : sections) {
            switch (s.type) {
                case SHT_DYNAMIC:
                    sawDynamic = true;
                    if (s.address != dynamic_->p_vaddr || s.offset != dynamic_->p_offset) {
                        mismatch("dynamic section");
                    }
                    break;
                case SHT_DYNSYM: {
                    sawSymbols = true;
                    // Address, size and file offset are all compared, since a reader that goes by
                    // sections uses the offset while a loader uses the address.
                    if (s.address != *Entry(DT_SYMTAB) ||
                        s.size != symbolCount_ * sizeof(Elf64_Sym) ||
                        Mapped(s.address, s.size) != s.offset) {
                        mismatch("symbol table");
                    }
                    // The link must be in range before it is used as an index on the next line.
                    if (s.link >= sections.size()) mismatch("string table");
                    const Section& names = sections[s.link];
                    if (names.address != *Entry(DT_STRTAB) || names.size != *Entry(DT_STRSZ) ||
                        Mapped(names.address, names.size) != names.offset) {
                        mismatch("string table");
                    }
                    break;
                }
                case SHT_HASH:
                    // Entry returns an optional, and an empty one is unequal to every address. So
                    // a section of this kind fails when the dynamic section has no such tag; the
                    // cases below work the same way.
                    if (s.address != Entry(DT_HASH)) mismatch("hash table");
                    break;
                case SHT_GNU_HASH:
                    if (s.address != Entry(DT_GNU_HASH)) mismatch("GNU hash table");
                    break;
                case SHT_GNU_versym:
                    if (s.address != Entry(DT_VERSYM) || s.size != 2 * symbolCount_) {
                        mismatch("symbol versions");
                    }
                    break;
                case SHT_GNU_verdef:
                    if (s.address != Entry(DT_VERDEF)) mismatch("version definitions");
                    break;
                case SHT_GNU_verneed:
                    if (s.address != Entry(DT_VERNEED)) mismatch("version needs");
                    break;
                default:
                    break;
            }
        }
        // Both sections are required, unlike the others, which are compared only when present.
        if (!sawSymbols) mismatch("symbol table");
        if (!sawDynamic) mismatch("dynamic section");

        // The sections in memory lie where the segments put them, and the start-up functions
        // and arrays are the sections of those names.
        for (const Section& s : sections) {
            // Sections that are not loaded, such as debug data, have no address to compare, and
            // empty ones occupy nothing.
            if ((s.flags & SHF_ALLOC) == 0 || s.size == 0) continue;
            // A section without file bytes can only be checked for its place in memory; for the
            // others the segment must also map the address to the section's own offset.
            const bool placed = s.type == SHT_NOBITS ? InMemory(s.address, s.size) != nullptr
                                                     : Mapped(s.address, s.size) == s.offset;
            if (!placed) Fail("section " + s.name + " lies elsewhere than the segments load it");
        }
        const auto same = [&](const char* name, std::int64_t tag, std::int64_t sizeTag) {
            const Section* s = image_.FindSection(name);
            const auto address = Entry(tag);
            // Does nothing when either the section or the tag is missing; the two are compared
            // only when both exist.
            if (s == nullptr || !address) return;
            if (s->address != *address || s->size != Entry(sizeTag)) mismatch(name);
        };
        // The start-up functions are the sections of their names, or functions the file names
        // (a library may choose its own with the linker's -init and -fini).
        for (const auto& [tag, name] : {std::pair{DT_INIT, ".init"}, {DT_FINI, ".fini"}}) {
            const auto address = Entry(tag);
            if (!address) continue;
            const Section* s = image_.FindSection(name);
            if (s != nullptr && s->address == *address) continue;
            // A stripped file keeps no names of its own functions: nothing to compare with.
            if (FullSymbols() != nullptr && !functionStarts_.contains(*address)) mismatch(name);
        }
        CheckRelocationSections();
        same(".init_array", DT_INIT_ARRAY, DT_INIT_ARRAYSZ);
        same(".fini_array", DT_FINI_ARRAY, DT_FINI_ARRAYSZ);
    }

    // The relocation sections are exactly what the dynamic section hands the loader: a table it
    // misses is a set of relocations never done.
    void CheckRelocationSections() const {
        // Adds up the sections inside the DT_RELA range and demands that they fill it exactly. For
        // a table of 0x90 bytes at 0x600, sections at 0x600 with 0x60 bytes and at 0x660 with 0x30
        // bytes add up to 0x90. A shorter sum would mean that the table holds entries no section
        // accounts for.
        const auto rela = Entry(DT_RELA);
        const std::uint64_t relaSize = Entry(DT_RELASZ).value_or(0);
        const auto plt = Entry(DT_JMPREL);
        const std::uint64_t pltSize = Entry(DT_PLTRELSZ).value_or(0);
        std::uint64_t inRela = 0;
        // Starts out true when there is no procedure linkage table, as there is then none to find.
        bool sawPlt = !plt.has_value();
        for (const Section& s : image_.Sections()) {
            if ((s.flags & SHF_ALLOC) == 0) continue;
            if (s.type == SHT_RELR) {
                if (s.address != Entry(DT_RELR) || s.size != Entry(DT_RELRSZ)) {
                    Fail(
                        "the section headers and the dynamic section disagree about the "
                        "relative relocations");
                }
                continue;
            }
            if (s.type != SHT_RELA || s.size == 0) continue;
            // This table must match one section exactly in address and size, whereas the main
            // table may be made up of several.
            const bool isPlt = plt && s.address == *plt && s.size == pltSize;
            sawPlt = sawPlt || isPlt;
            const bool withinRela = rela && s.address >= *rela && s.address - *rela <= relaSize &&
                                    s.size <= relaSize - (s.address - *rela);
            // Tested before isPlt, because the procedure linkage table may lie inside the main
            // range. Its section then counts toward the sum as well and sets sawPlt too.
            if (withinRela) {
                inRela += s.size;
            } else if (!isPlt) {
                Fail("relocation section " + s.name + " is not handed to the loader");
            }
        }
        if (!sawPlt || inRela != relaSize) {
            Fail("the section headers and the dynamic section disagree about the relocations");
        }
    }

    // Returns null for a stripped file. A table whose link names no section is passed over, so
    // callers can use the link as an index.
    const Section* FullSymbols() const {
        for (const Section& s : image_.Sections()) {
            if (s.type == SHT_SYMTAB && s.link < image_.Sections().size()) return &s;
        }
        return nullptr;
    }

    void NoteFullSymbolFunctions() {
        const Section* full = FullSymbols();
        if (full == nullptr) return;
        for (std::uint64_t at = 0; at + sizeof(Elf64_Sym) <= full->size; at += sizeof(Elf64_Sym)) {
            const auto sym = image_.RecordAt<Elf64_Sym>(full->offset + at, "a symbol");
            // Local functions are listed only in this table, and a start-up function is often one
            // of them. Undefined entries have no address here and are left out.
            if (ELF64_ST_TYPE(sym.st_info) == STT_FUNC && sym.st_shndx != SHN_UNDEF) {
                functionStarts_.insert(sym.st_value);
            }
        }
    }

    // A file that keeps its full symbol table lists every dynamic symbol there too, with the
    // same value, size and type: where they differ, one of the two is damaged.
    void CheckAgainstFullSymbols() const {
        const Section* full = FullSymbols();
        if (full == nullptr) return;
        const Section& names = image_.Sections()[full->link];
        const auto text = image_.Contents(names);
        const std::string_view all(reinterpret_cast<const char*>(text.data()), text.size());
        // Several symbols may share a name, such as local ones from different source files, so
        // every entry is kept. The keys are views into the bytes behind text, which must outlive
        // the map.
        std::multimap<std::string_view, Elf64_Sym> byName;
        for (std::uint64_t at = 0; at + sizeof(Elf64_Sym) <= full->size; at += sizeof(Elf64_Sym)) {
            const auto sym = image_.RecordAt<Elf64_Sym>(full->offset + at, "a symbol");
            // An entry whose name lies outside its string table cannot be matched by name and is
            // left out.
            if (sym.st_name >= all.size()) continue;
            const std::string_view name(all.data() + sym.st_name);
            byName.emplace(name, sym);
            // A versioned name reads "name@VERSION" or "name@@VERSION" here; names themselves
            // may hold '@' too, so the name is entered both ways.
            if (const auto mark = name.rfind('@'); mark != std::string_view::npos && mark > 0) {
                // For "foo@V1" the last '@' is at 3 and has no other before it, so the base is the
                // first 3 characters. For "foo@@V1" it is at 4 with another before it, so the cut
                // is at 3 too, and both give "foo". The test for mark > 0 keeps mark - 1 within
                // the name.
                const std::string_view base =
                    name.substr(0, name[mark - 1] == '@' ? mark - 1 : mark);
                if (!base.empty()) byName.emplace(base, sym);
            }
        }
        for (std::uint32_t i = 1; i < symbolCount_; ++i) {
            const Elf64_Sym& sym = symbols_[i];
            const auto [first, last] = byName.equal_range(symbolNames_[i]);
            if (first == last) continue;  // not every reference is listed there
            // One matching entry is enough, because others of the same name may be unrelated
            // symbols.
            const bool matched = std::any_of(first, last, [&](const auto& entry) {
                const Elf64_Sym& other = entry.second;
                return other.st_value == sym.st_value && other.st_size == sym.st_size &&
                       other.st_info == sym.st_info &&
                       (other.st_shndx == SHN_UNDEF) == (sym.st_shndx == SHN_UNDEF);
            });
            if (!matched) {
                Fail("symbol " + SymbolName(i) +
                     " differs from its entry in the full symbol table");
            }
        }
    }

    // The parts of the GNU hash table that CheckHashConsistency needs, as read by ReadGnuHash. If
    // buckets is empty, the file has no such table, since one with zero buckets is refused. The
    // chains are not copied, only their starting address is kept.
    struct GnuHashTable {
        std::uint32_t symbolOffset = 0;
        std::uint32_t bloomShift = 0;
        std::vector<std::uint64_t> bloom;
        std::vector<std::uint32_t> buckets;
        std::uint64_t chainAddress = 0;
    };

    const File& image_;
    const std::uint64_t size_;
    Elf64_Ehdr header_{};
    // Filled by ReadSegments in ascending order of address and unchanged afterwards.
    std::vector<Load> loads_;
    std::optional<Elf64_Phdr> dynamic_;
    std::optional<Elf64_Phdr> tls_;
    std::optional<Elf64_Phdr> phdr_;
    std::optional<Elf64_Phdr> relro_;
    std::optional<Elf64_Phdr> frames_;
    std::vector<Elf64_Phdr> notes_;
    // Holds one value for each tag; the repeatable ones are kept in the two lists below.
    std::map<std::int64_t, std::uint64_t> entries_;
    std::vector<std::uint64_t> libraryNames_;  // DT_NEEDED, DT_AUXILIARY, DT_FILTER
    std::vector<std::uint64_t> needed_;
    // A view into the file's bytes, empty until CheckStrings sets it and then ending in a zero
    // byte.
    std::string_view strings_;
    std::uint64_t symbolCount_ = 0;
    // Empty when the file has no DT_HASH, which CheckHashConsistency takes as the sign to skip
    // that table.
    std::vector<std::uint32_t> sysvBuckets_;
    std::vector<std::uint32_t> sysvChains_;
    GnuHashTable gnu_;
    std::vector<Elf64_Sym> symbols_;
    // Parallel to symbols_ and of the same length; the texts are copies.
    std::vector<std::string> symbolNames_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> arrays_;  // address, size
    // Keyed by slot address. A missing key means not relocated, an empty value relocated to
    // something unknown here.
    std::map<std::uint64_t, std::optional<std::uint64_t>> slotValues_;
    std::set<std::uint64_t> functionStarts_;  // of the dynamic and the full symbol table
};

}  // namespace

// Returns normally only when every check has passed and hands back no result. The checker lives
// for this one call, so nothing it has read is kept.
void CheckLoadable(const File& image) {
    LoadCheck(image).Run();
}

}  // namespace vcl::elf
