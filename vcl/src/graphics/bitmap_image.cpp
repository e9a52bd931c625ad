/*
 * Holds the pixel store behind a bitmap and the operations that share or replace it. The store is
 * a zero-filled block under a shared_ptr: AssignFrom adds a holder, and MakeUnique must run before
 * any write so that other holders do not see it. Resize and Convert build the new block completely
 * before they change a field, so a failure leaves the image as it was. With a height of 0 they
 * leave no block at all.
 */
#include "graphics/bitmap_image.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "vcl/exception.h"

namespace vcl {

// calloc clears the memory, which Resize relies on: rows and columns it adds come out as 0.
PixelBlock::PixelBlock(std::size_t bytes) : size_(bytes) {
    // One byte at least, so that every row of a zero-width bitmap still has an address.
    data_.reset(static_cast<std::uint8_t*>(std::calloc(std::max<std::size_t>(bytes, 1), 1)));
    if (!data_) {
        throw EOutOfMemory("could not allocate " + std::to_string(bytes) +
                           " bytes for the pixels of a bitmap");
    }
    // Large stores are filled soon after: ask for huge pages so that the first pass takes a few
    // faults rather than one per 4 KiB page. Only advice; failure changes nothing.
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    // Blocks below 8 MiB are left alone.
    if (bytes >= 4 * kHuge) {
        // The start is rounded up and the end down to 2 MiB boundaries, so the advice covers only
        // whole huge pages inside the block. A block from 1 MiB to 10 MiB gives the range 2 MiB to
        // 10 MiB.
        const auto start =
            (reinterpret_cast<std::uintptr_t>(data_.get()) + kHuge - 1) & ~(kHuge - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(data_.get()) + bytes) & ~(kHuge - 1);
        if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
}

// Throws when the size cannot be had within the limit, so callers may go on to work out the row
// size without a second check.
std::size_t CheckedBitmapBytes(int bitCount, int width, int height) {
    const auto bytes = CheckedImageBytes(bitCount, width, height, kMaxBitmapBytes);
    if (!bytes) {
        throw EOutOfMemory("a bitmap of " + std::to_string(width) + "x" + std::to_string(height) +
                           " pixels at " + std::to_string(bitCount) +
                           " bits per pixel would need more than " +
                           std::to_string(kMaxBitmapBytes) + " bytes, the limit for one bitmap");
    }
    return *bytes;
}

void BitmapImage::MakeUnique() {
    // An image without rows has no store to separate.
    if (!Pixels) return;
    if (Pixels.use_count() == 1) {
        // use_count() is a relaxed read: the fence orders our coming writes after whatever the
        // last other sharer did with the store before it let go, on whichever thread that was.
        std::atomic_thread_fence(std::memory_order_acquire);
        return;
    }
    // The copy is finished before Pixels changes, so if memory runs out the image still shares its
    // old store.
    auto copy = std::make_shared<PixelBlock>(Pixels->Size());
    std::memcpy(copy->Data(), Pixels->Data(), Pixels->Size());
    Pixels = std::move(copy);
}

// Takes over everything that describes the picture and shares its pixels. Handle and PaletteHandle
// are not copied; they stay with their own image.
void BitmapImage::AssignFrom(const BitmapImage& other) {
    if (&other == this) return;
    Width = other.Width;
    Height = other.Height;
    Format = other.Format;
    BitCount = other.BitCount;
    Masks = other.Masks;
    Palette = other.Palette;
    ColorsUsed = other.ColorsUsed;
    RowBytes = other.RowBytes;
    Pixels = other.Pixels;
}

// Keeps the top left part that both sizes have in common. Negative sizes count as 0, and an
// unchanged size leaves the store shared.
void BitmapImage::Resize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == Width && height == Height) return;
    const std::size_t bytes = CheckedBitmapBytes(BitCount, width, height);
    // The optional is read without a test because the call above has already thrown for sizes that
    // are too large.
    const std::size_t rowBytes = *BytesPerRow(BitCount, width);
    std::shared_ptr<PixelBlock> block;
    if (height > 0) {
        block = std::make_shared<PixelBlock>(bytes);
        // Counted in bits because pixels may be smaller than a byte. Cutting a 1-bit image from 20
        // to 10 pixels keeps 10 bits: one full byte, then two bits under the mask $C0.
        const std::size_t keptBits =
            static_cast<std::size_t>(std::min(width, Width)) * static_cast<std::size_t>(BitCount);
        const std::size_t fullBytes = keptBits / 8;
        // Bits of a partly kept byte beyond the new width must come out as 0.
        const auto tailMask = static_cast<std::uint8_t>(0xFF00u >> (keptBits % 8));
        const int rows = std::min(height, Height);
        for (int y = 0; y < rows; ++y) {
            const std::uint8_t* src = Row(y);
            std::uint8_t* dst = block->Data() + static_cast<std::size_t>(y) * rowBytes;
            std::memcpy(dst, src, fullBytes);
            // When the kept bits end on a byte boundary there is no partial byte, and reading one
            // could go past the end of the row.
            if (keptBits % 8 != 0)
                dst[fullBytes] = static_cast<std::uint8_t>(src[fullBytes] & tailMask);
        }
    }
    Width = width;
    Height = height;
    RowBytes = rowBytes;
    Pixels = std::move(block);
}

// Re-encodes each row from the present layout to the new one. ColorsUsed is left to the caller,
// which knows how many palette entries count.
void BitmapImage::Convert(TPixelFormat format, int bitCount, TBitFields masks,
                          std::vector<TPaletteEntry> palette) {
    const std::size_t bytes = CheckedBitmapBytes(bitCount, Width, Height);
    const std::size_t rowBytes = *BytesPerRow(bitCount, Width);
    std::shared_ptr<PixelBlock> block;
    if (Height > 0) {
        block = std::make_shared<PixelBlock>(bytes);
        const PixelLayout target{format, bitCount, masks, palette};
        const RowDecoder decoder(Layout());
        RowEncoder encoder(target);
        const bool toBgr = bitCount == 24 && format != pfCustom;
        const bool fromBgr = BitCount == 24 && Format != pfCustom;
        // The scratch row is needed only when neither side stores BGR; otherwise rows are decoded
        // straight into the new block or encoded straight from the old one.
        std::vector<std::uint8_t> bgr(fromBgr || toBgr ? 0 : static_cast<std::size_t>(Width) * 3);
        for (int y = 0; y < Height; ++y) {
            std::uint8_t* dst = block->Data() + static_cast<std::size_t>(y) * rowBytes;
            if (toBgr) {
                decoder.Decode(Row(y), 0, Width, dst);
            } else if (fromBgr) {
                encoder.Encode(Row(y), Width, dst, 0);
            } else {
                decoder.Decode(Row(y), 0, Width, bgr.data());
                encoder.Encode(bgr.data(), Width, dst, 0);
            }
        }
    }
    // Changed only now, because Row and Layout above had to describe the old pixels.
    Format = format;
    BitCount = bitCount;
    Masks = masks;
    Palette = std::move(palette);
    RowBytes = rowBytes;
    Pixels = std::move(block);
}

// Tells whether raw pixel values mean the same colours in both images. Palettes are compared entry
// by entry, since the same index under another palette is another colour.
bool SameLayout(const BitmapImage& a, const BitmapImage& b) noexcept {
    const bool aBgr = a.BitCount == 24 && a.Format != pfCustom;
    const bool bBgr = b.BitCount == 24 && b.Format != pfCustom;
    if (aBgr || bBgr) return aBgr && bBgr;  // pfDevice and pf24bit store alike
    if (a.Format != b.Format || a.BitCount != b.BitCount || !(a.Masks == b.Masks)) return false;
    return !a.HasPaletteFormat() || a.Palette == b.Palette;
}

}  // namespace vcl
