// Writing the BMP file form: one info header, masks for bit-field formats, the colour table and
// bottom-up rows. BmpFileSize and WriteBmp share PlanBmp so that the size it reports is exactly
// what is written.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "codecs/bmp_format.h"
#include "graphics/pixel_convert.h"
#include "vcl/bitmap.h"
#include "vcl/bmp.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"

namespace vcl {

namespace {

// PlanBmp fills this in once from the bitmap, and EncodeHeaders and WriteBmp then take every size
// from it instead of working it out again. headerBytes is also the offset at which the pixels
// start.
struct BmpPlan {
    int width = 0;
    int height = 0;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = bmp::kBiRgb;
    bool masks = false;
    TBitFields fields;
    // The count the header declares. tableEntries is how many entries are really written and is
    // never smaller.
    std::uint32_t colorsUsed = 0;
    std::uint64_t tableEntries = 0;
    std::size_t rowBytes = 0;
    std::uint64_t headerBytes = 0;  // file header, info header, masks and colour table
    std::uint64_t fileBytes = 0;
};

// Settles the whole layout before a byte is written, so a bitmap the file form cannot hold raises
// EInvalidGraphic while the target stream is still untouched.
BmpPlan PlanBmp(const TBitmap& bitmap) {
    BmpPlan plan;
    plan.width = bitmap.Width();
    plan.height = bitmap.Height();
    const TPixelFormat format = bitmap.PixelFormat();
    switch (format) {
        case pfDevice:
        case pf24bit:
            plan.bitCount = 24;
            break;
        case pf1bit:
            plan.bitCount = 1;
            break;
        case pf4bit:
            plan.bitCount = 4;
            break;
        case pf8bit:
            plan.bitCount = 8;
            break;
        // Without masks a 16-bit BMP means 5-5-5, so this format needs no bit fields.
        case pf15bit:
            plan.bitCount = 16;
            break;
        // Also 16 bits, but a reader would take it for 5-5-5 unless the masks are written out.
        case pf16bit:
            plan.bitCount = 16;
            plan.masks = true;
            plan.fields = StandardMasks(pf16bit);
            break;
        case pf32bit:
            plan.bitCount = 32;
            break;
        case pfCustom:
            plan.bitCount = static_cast<std::uint16_t>(bitmap.BitCount());
            plan.masks = true;
            plan.fields = bitmap.BitFields();
            break;
    }
    if (plan.masks) plan.compression = bmp::kBiBitfields;
    // A device-dependent bitmap has no description, so it declares no colour table.
    plan.colorsUsed = format == pfDevice ? 0 : bitmap.ColorsUsed();
    // The table holds the whole palette and at least the declared count, so that reading the
    // file back restores both exactly.
    std::uint64_t paletteLength = 0;
    // Only formats with a palette are asked for entries. With 16 palette entries and a declared
    // count of 20, the table gets 20 entries, or 80 bytes.
    if (PaletteCapacity(format) > 0) paletteLength = bitmap.PaletteEntries().size();
    plan.tableEntries = std::max<std::uint64_t>(paletteLength, plan.colorsUsed);

    // An empty result means that a row this wide has no usable size. A negative width counts as
    // zero.
    const auto row = BytesPerRow(plan.bitCount, std::max(plan.width, 0));
    if (!row) {
        throw EInvalidGraphic("a bitmap " + std::to_string(plan.width) +
                              " pixels wide is too large for the BMP file form");
    }
    plan.rowBytes = *row;
    plan.headerBytes = bmp::kFileHeaderSize + bmp::kInfoHeaderSize +
                       (plan.masks ? bmp::kMaskBytes : 0) + 4 * plan.tableEntries;
    const std::uint64_t pixelBytes = static_cast<std::uint64_t>(plan.rowBytes) *
                                     static_cast<std::uint64_t>(std::max(plan.height, 0));
    plan.fileBytes = plan.headerBytes + pixelBytes;
    // The file header keeps the file size and pixel offset in 32 bits. This check is what lets
    // EncodeHeaders narrow both, and the image size, without losing bits.
    if (plan.fileBytes > std::numeric_limits<std::uint32_t>::max()) {
        throw EInvalidGraphic("a bitmap of " + std::to_string(plan.width) + "x" +
                              std::to_string(plan.height) + " pixels needs " +
                              std::to_string(plan.fileBytes) +
                              " bytes, more than the BMP file form can hold");
    }
    return plan;
}

// Builds everything before the pixels in one zero-filled block of headerBytes, with `p` stepping
// over each part in file order. Whatever is not set explicitly stays zero.
std::vector<std::uint8_t> EncodeHeaders(const TBitmap& bitmap, const BmpPlan& plan) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(plan.headerBytes), 0);
    std::uint8_t* p = out.data();
    bmp::FileHeader file;
    file.fileSize = static_cast<std::uint32_t>(plan.fileBytes);
    file.pixelOffset = static_cast<std::uint32_t>(plan.headerBytes);
    bmp::EncodeFileHeader(file, p);
    p += bmp::kFileHeaderSize;
    bmp::InfoHeader info;
    info.width = plan.width;
    info.height = plan.height;
    info.bitCount = plan.bitCount;
    info.compression = plan.compression;
    info.sizeImage = static_cast<std::uint32_t>(plan.fileBytes - plan.headerBytes);
    info.colorsUsed = plan.colorsUsed;
    bmp::EncodeInfoHeader(info, p);
    p += bmp::kInfoHeaderSize;
    if (plan.masks) {
        bmp::EncodeMasks(plan.fields, p);
        p += bmp::kMaskBytes;
    }
    // A format without a palette can still declare colours. Its table then has the planned length
    // but holds only zeros.
    if (plan.tableEntries > 0 && PaletteCapacity(bitmap.PixelFormat()) > 0) {
        // Entries past the palette (a declared count above it) stay zero.
        for (const TPaletteEntry& e : bitmap.PaletteEntries()) {
            // File entries are four bytes in the order blue, green, red, reserved. The fourth byte
            // is skipped and stays zero. The loop cannot run past the block, because tableEntries
            // is at least the palette's length.
            p[0] = e.peBlue;
            p[1] = e.peGreen;
            p[2] = e.peRed;
            p += 4;
        }
    }
    return out;
}

// Collects rows into large writes for streams where each Write is costly (files).
class ChunkWriter {
  public:
    // The destructor writes nothing, so the owner has to call Flush after the last Put.
    explicit ChunkWriter(TStream& stream) : stream_(stream) {}
    void Put(const std::uint8_t* data, std::size_t count) {
        // Flushing before a piece that would not fit keeps the bytes in order, also when that
        // piece then goes straight to the stream. With rows of 3000 bytes, 87 rows (261000 bytes)
        // fit in the 262144, and the 88th flushes them first.
        if (buffer_.size() + count > kChunk) Flush();
        if (count >= kChunk) {
            stream_.WriteBuffer(data, count);
            return;
        }
        buffer_.insert(buffer_.end(), data, data + count);
    }
    void Flush() {
        if (!buffer_.empty()) stream_.WriteBuffer(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

  private:
    static constexpr std::size_t kChunk = 256 * 1024;
    TStream& stream_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace

// Raises the same EInvalidGraphic as WriteBmp when the bitmap is too large for the file form.
std::uint64_t BmpFileSize(const TBitmap& bitmap) {
    return PlanBmp(bitmap).fileBytes;
}

void WriteBmp(const TBitmap& bitmap, TStream& stream) {
    const BmpPlan plan = PlanBmp(bitmap);
    const std::vector<std::uint8_t> headers = EncodeHeaders(bitmap, plan);

    auto* memory = dynamic_cast<TMemoryStream*>(&stream);
    if (memory != nullptr) {
        const auto end = static_cast<std::uint64_t>(memory->Position()) + plan.fileBytes;
        memory->SetCapacity(static_cast<std::size_t>(end));
    }
    stream.WriteBuffer(headers.data(), headers.size());
    // A bitmap without pixels is complete once its headers are written.
    if (plan.width <= 0 || plan.height <= 0) return;

    // The bitmap's rows may be longer or shorter than the file's, so only the bytes both have are
    // copied. Longer rows are simply cut off at plan.rowBytes.
    const std::size_t stored = std::min(bitmap.RowBytes(), plan.rowBytes);
    std::vector<std::uint8_t> padded;
    // Zeroed once is enough: each row overwrites just the first `stored` bytes, so the tail stays
    // zero for all of them.
    if (stored != plan.rowBytes) padded.assign(plan.rowBytes, 0);
    ChunkWriter chunks(stream);
    // The header's height is positive, which in a BMP means that the bottom row comes first.
    for (int y = plan.height - 1; y >= 0; --y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        if (!padded.empty()) {
            std::memcpy(padded.data(), row, stored);
            row = padded.data();
        }
        // A memory stream takes each row directly, since collecting chunks first would only add a
        // copy.
        if (memory != nullptr) {
            memory->WriteBuffer(row, plan.rowBytes);
        } else {
            chunks.Put(row, plan.rowBytes);
        }
    }
    chunks.Flush();
}

}  // namespace vcl
