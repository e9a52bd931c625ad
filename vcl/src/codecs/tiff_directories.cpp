/*
 * Counts the image directories of a TIFF by following their next-directory offsets, without
 * decoding any picture data. CountTiffDirectories takes byte order and version from the header,
 * then reads each directory's entry count and next offset through Reader, which refuses ranges
 * outside the file. The first directory gets a stricter check: its out-of-line values must lie
 * inside the file too, and a failure there throws. A later unreadable directory merely ends the
 * count with a warning.
 */
#include "codecs/tiff_directories.h"

#include <array>
#include <unordered_set>

#include "codecs/decoder_support.h"
#include "vcl/exception.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

// Offsets passed in count from the TIFF header, not from the start of the stream. Every read sets
// the stream's position itself, so calls may come in any order.
class Reader {
  public:
    Reader(TStream& stream, std::int64_t start, std::uint64_t size, bool bigEndian)
        : stream_(stream), start_(start), size_(size), bigEndian_(bigEndian) {}

    // The unsigned number of `bytes` bytes at `offset`, or false when the file ends first.
    bool Number(std::uint64_t offset, int bytes, std::uint64_t& value) {
        // Subtracting after the first test keeps a huge offset from wrapping round, which offset +
        // bytes could do. The caller's value stays untouched on failure.
        if (offset > size_ || static_cast<std::uint64_t>(bytes) > size_ - offset) return false;
        std::array<std::uint8_t, 8> raw{};
        stream_.SetPosition(start_ + static_cast<std::int64_t>(offset));
        if (ReadUpTo(stream_, raw.data(), static_cast<std::size_t>(bytes)) !=
            static_cast<std::size_t>(bytes)) {
            return false;
        }
        value = 0;
        for (int i = 0; i < bytes; ++i) {
            // Bytes are taken most significant first: the little-endian pair 2A 00 is read as 00,
            // then 2A, giving 42.
            const std::uint64_t byte =
                raw[static_cast<std::size_t>(bigEndian_ ? i : bytes - 1 - i)];
            value = (value << 8) | byte;
        }
        return true;
    }

    std::uint64_t Size() const noexcept { return size_; }

  private:
    TStream& stream_;
    std::int64_t start_;
    std::uint64_t size_;
    bool bigEndian_;
};

// Bytes of one value of each TIFF field type, 0 for types this reader does not know.
std::uint64_t TypeBytes(std::uint64_t type) {
    switch (type) {
        case 1:  // BYTE
        case 2:  // ASCII
        case 6:  // SBYTE
        case 7:  // UNDEFINED
            return 1;
        case 3:  // SHORT
        case 8:  // SSHORT
            return 2;
        case 4:   // LONG
        case 9:   // SLONG
        case 11:  // FLOAT
        case 13:  // IFD
            return 4;
        case 5:   // RATIONAL
        case 10:  // SRATIONAL
        case 12:  // DOUBLE
        case 16:  // LONG8
        case 17:  // SLONG8
        case 18:  // IFD8
            return 8;
        default:
            return 0;
    }
}

[[noreturn]] void FirstDirectoryCut(std::uint64_t size) {
    throw EInvalidGraphic(
        "the TIFF file ends inside its first directory (" + std::to_string(size) + " bytes)",
        TFailureKind::Truncated);
}

// Every value of the first directory that does not fit its entry must lie inside the file.
void CheckFirstDirectory(Reader& reader, std::uint64_t offset, std::uint64_t entries,
                         int countBytes, std::uint64_t entryBytes, int offsetBytes) {
    // In a classic file with the directory at 8, entry 1 starts at 8 + 2 + 12 = 22, with its type
    // at 24, its count at 26 and its value or offset at 30.
    const std::uint64_t first = offset + static_cast<std::uint64_t>(countBytes);
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint64_t at = first + i * entryBytes;
        std::uint64_t type = 0;
        std::uint64_t count = 0;
        if (!reader.Number(at + 2, 2, type) || !reader.Number(at + 4, offsetBytes, count)) {
            FirstDirectoryCut(reader.Size());
        }
        const std::uint64_t unit = TypeBytes(type);
        // The zero test must come first, as unit is the divisor. The count limit also keeps the
        // product below from overflowing.
        if (unit == 0 || count > reader.Size() / unit) continue;  // libtiff refuses or skips it
        const std::uint64_t bytes = unit * count;
        // One RATIONAL takes 8 bytes: a classic entry has room for 4 and stores an offset instead,
        // while a BigTIFF entry holds the value itself.
        if (bytes <= static_cast<std::uint64_t>(offsetBytes)) continue;  // stored in the entry
        std::uint64_t where = 0;
        if (!reader.Number(at + 4 + static_cast<std::uint64_t>(offsetBytes), offsetBytes, where) ||
            where > reader.Size() || bytes > reader.Size() - where) {
            FirstDirectoryCut(reader.Size());
        }
    }
}

}  // namespace

// A header too short to read, or a first offset of 0, gives 1 rather than an error.
int CountTiffDirectories(TStream& stream, std::int64_t start, std::uint64_t size,
                         std::vector<std::string>& warnings) {
    std::array<std::uint8_t, 4> head{};
    stream.SetPosition(start);
    if (ReadUpTo(stream, head.data(), head.size()) != head.size()) return 1;
    Reader reader(stream, start, size, head[0] == 'M');
    std::uint64_t version = 0;
    if (!reader.Number(2, 2, version)) return 1;
    const bool big = version == 43;
    // Classic: 2-byte entry counts, 12-byte entries, 4-byte offsets; BigTIFF: 8, 20 and 8.
    const int countBytes = big ? 8 : 2;
    const std::uint64_t entryBytes = big ? 20 : 12;
    const int offsetBytes = big ? 8 : 4;

    std::uint64_t offset = 0;
    if (!reader.Number(big ? 8 : 4, offsetBytes, offset)) return 1;
    std::unordered_set<std::uint64_t> visited;
    int count = 0;
    while (offset != 0) {
        // Recording each offset before its directory is read catches a directory that points to
        // itself as well as longer loops.
        if (!visited.insert(offset).second) {
            throw EInvalidGraphic("the TIFF file's directories form a loop (directory " +
                                  std::to_string(count + 1) + " leads back to an earlier one)");
        }
        std::uint64_t entries = 0;
        std::uint64_t next = 0;
        // The order of the tests matters: entries is bounded by the file size before it is
        // multiplied, so a damaged count cannot overflow the position of the next offset. In a
        // classic file, 10 entries at offset 8 put that offset at 8 + 2 + 120 = 130.
        const bool readable =
            reader.Number(offset, countBytes, entries) && entries <= reader.Size() / entryBytes &&
            reader.Number(offset + static_cast<std::uint64_t>(countBytes) + entries * entryBytes,
                          offsetBytes, next);
        if (count == 0) {
            if (!readable) FirstDirectoryCut(reader.Size());
            CheckFirstDirectory(reader, offset, entries, countBytes, entryBytes, offsetBytes);
        } else if (!readable) {
            // If the third directory is unreadable, the warning names directory 3 and the result
            // is 2 pages.
            warnings.push_back("directory " + std::to_string(count + 1) +
                               " of the TIFF file lies outside it; counted " +
                               std::to_string(count) + (count == 1 ? " page" : " pages"));
            return count;
        }
        // Exactly kMaxTiffDirectories directories are still accepted; the next one throws.
        if (++count > kMaxTiffDirectories) {
            throw EInvalidGraphic("the TIFF file chains more than " +
                                  std::to_string(kMaxTiffDirectories) + " directories");
        }
        offset = next;
    }
    return count < 1 ? 1 : count;
}

}  // namespace vcl
