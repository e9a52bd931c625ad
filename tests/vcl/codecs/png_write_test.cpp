// Writing PNG files: every pixel format through the writer and back through the reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace {

// Indices are packed from the high bits down. At 4 bits a pixel, x = 3 gives bit 12, so byte 1 and
// shift 0, the low half of that byte. The index must fit the pixel's bits: a larger one is not cut
// off and could change a neighbouring pixel.
void SetIndex(vcl::TBitmap& b, int x, int y, int index) {
    const int bits = vcl::BitsPerPixel(b.PixelFormat());
    std::uint8_t* row = b.ScanLine(y);
    const int bit = x * bits;
    const int shift = 8 - bits - bit % 8;
    const int mask = ((1 << bits) - 1) << shift;
    row[bit / 8] = static_cast<std::uint8_t>((row[bit / 8] & ~mask) | (index << shift));
}

// The inverse of SetIndex: at 1 bit a pixel, x = 10 is read from byte 1 after a shift of 5.
int IndexAt(const vcl::TBitmap& b, int x, int y) {
    const int bits = vcl::BitsPerPixel(b.PixelFormat());
    const int bit = x * bits;
    return (b.ScanLine(y)[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
}

std::vector<vcl::TPaletteEntry> MakePalette(int size) {
    std::vector<vcl::TPaletteEntry> palette;
    for (int i = 0; i < size; ++i) {
        // The casts wrap modulo 256, and since 11 is odd the red values of up to 256 entries all
        // differ, so a misplaced entry shows.
        palette.push_back({static_cast<std::uint8_t>(i * 11), static_cast<std::uint8_t>(200 - i),
                           static_cast<std::uint8_t>(i * 5 + 3), 0});
    }
    return palette;
}

// Fills the pixel bytes (not the row padding) with a pattern that differs per pixel and byte.
void FillBytes(vcl::TBitmap& b) {
    const std::size_t used =
        (static_cast<std::size_t>(b.Width()) * static_cast<std::size_t>(b.BitCount()) + 7) / 8;
    std::uint32_t seed = 12345;
    for (int y = 0; y < b.Height(); ++y) {
        std::uint8_t* row = b.ScanLine(y);
        for (std::size_t i = 0; i < used; ++i) {
            // The fixed seed gives the same bytes on each run. The byte comes from bits 16 to 23
            // because the low bits of such a generator repeat after few steps.
            seed = seed * 1103515245u + 12345u;
            row[i] = static_cast<std::uint8_t>(seed >> 16);
        }
    }
}

std::vector<std::uint8_t> Encode(const vcl::TBitmap& bitmap) {
    vcl::TMemoryStream stream;
    vcl::WritePng(bitmap, stream);
    return {stream.Memory().begin(), stream.Memory().end()};
}

void Decode(const std::vector<std::uint8_t>& file, vcl::TBitmap& bitmap) {
    vcl::TBytesStream stream(file);
    vcl::ReadPng(stream, bitmap);
}

TEST(PngWrite, PaletteFormatsRoundTripAsPalettePngs) {
    const struct {
        vcl::TPixelFormat format;
        int paletteSize;
    } rows[] = {{vcl::pf1bit, 2},
                {vcl::pf4bit, 16},
                {vcl::pf4bit, 5},
                {vcl::pf8bit, 256},
                {vcl::pf8bit, 37}};
    // Palettes of 5 and 37 entries leave part of the format's index range unused and must keep
    // their exact size on the way back.
    for (const auto& row : rows) {
        // Widths 7 and 33 end inside a byte, at 4 bits and at 1 bit a pixel, so the last byte of a
        // row is then only partly used.
        for (const auto& [width, height] : {std::pair{1, 1}, std::pair{7, 5}, std::pair{33, 2}}) {
            SCOPED_TRACE(::testing::Message() << "format " << int{row.format} << ", palette of "
                                              << row.paletteSize << ", " << width << "x" << height);
            vcl::TBitmap source;
            source.SetPixelFormat(row.format);
            source.SetPaletteEntries(MakePalette(row.paletteSize));
            source.SetSize(width, height);
            for (int y = 0; y < height; ++y) {
                // The step of 3 a row makes neighbouring rows differ, and the remainder keeps each
                // index inside the palette, so the writer has no entries to add.
                for (int x = 0; x < width; ++x)
                    SetIndex(source, x, y, (x + 3 * y) % row.paletteSize);
            }

            const auto file = Encode(source);
            // The bit depth follows the 8-byte signature, the chunk's length and type, and two
            // 4-byte sizes: 8 + 4 + 4 + 4 + 4 = 24. Colour type 3 means palette indices.
            ASSERT_GT(file.size(), 26u);
            EXPECT_EQ(file[24], vcl::BitsPerPixel(row.format)) << "bit depth in the header";
            EXPECT_EQ(file[25], 3) << "colour type in the header";

            vcl::TBitmap back;
            Decode(file, back);
            ASSERT_EQ(back.PixelFormat(), row.format);
            // Even the 1x1 picture, which uses index 0 alone, must bring back its full palette.
            EXPECT_EQ(back.PaletteEntries(), source.PaletteEntries());
            EXPECT_EQ(back.ColorsUsed(), static_cast<std::uint32_t>(row.paletteSize));
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    ASSERT_EQ(IndexAt(back, x, y), IndexAt(source, x, y)) << x << "," << y;
                }
            }
        }
    }
}

TEST(PngWrite, IndicesBeyondThePaletteGetBlackEntries) {
    vcl::TBitmap source;
    source.SetPixelFormat(vcl::pf4bit);
    source.SetPaletteEntries(MakePalette(3));
    source.SetSize(4, 1);
    SetIndex(source, 2, 0, 9);
    vcl::TBitmap back;
    Decode(Encode(source), back);
    const auto palette = back.PaletteEntries();
    // Index 9 is the highest in use, so the three given entries grow to 9 + 1 = 10.
    ASSERT_EQ(palette.size(), 10u);
    EXPECT_EQ(palette[2], MakePalette(3)[2]);
    for (std::size_t i = 3; i < 10; ++i) EXPECT_EQ(palette[i], vcl::TPaletteEntry{}) << i;
    EXPECT_EQ(IndexAt(back, 2, 0), 9);
}

TEST(PngWrite, DirectFormatsRoundTripTheirColours) {
    // pf32bit's fourth byte is unused, so it is not written as alpha: the picture comes back RGB.
    const vcl::TPixelFormat rows[] = {vcl::pf24bit, vcl::pfDevice, vcl::pf32bit, vcl::pf15bit,
                                      vcl::pf16bit};
    for (const vcl::TPixelFormat format : rows) {
        SCOPED_TRACE(::testing::Message() << "format " << int{format});
        vcl::TBitmap source;
        source.SetPixelFormat(format);
        source.SetSize(9, 4);
        FillBytes(source);
        vcl::TBitmap expected;
        expected.Assign(source);
        // The bitmap's own conversion to 24 bits is the yardstick, so 15 and 16 bit colours must
        // come back widened exactly as SetPixelFormat widens them.
        expected.SetPixelFormat(vcl::pf24bit);

        vcl::TBitmap back;
        Decode(Encode(source), back);
        ASSERT_EQ(back.PixelFormat(), vcl::pf24bit);
        ASSERT_EQ(back.Width(), 9);
        ASSERT_EQ(back.Height(), 4);
        for (int y = 0; y < 4; ++y) {
            for (int i = 0; i < 9 * 3; ++i) {
                ASSERT_EQ(back.ScanLine(y)[i], expected.ScanLine(y)[i])
                    << "row " << y << " byte " << i;
            }
        }
        EXPECT_EQ(source.PixelFormat(), format) << "the source is not converted";
    }
}

TEST(PngWrite, RowsOfMoreThanAMillionPixelsRoundTrip) {
    // The reader takes such rows by default, so the writer must give them too.
    for (const vcl::TPixelFormat format : {vcl::pf24bit, vcl::pf1bit}) {
        SCOPED_TRACE(::testing::Message() << "format " << int{format});
        vcl::TBitmap source;
        source.SetPixelFormat(format);
        source.SetSize(1'000'001, 1);
        // Five bytes from the end is still inside the pixels if rows are padded to a multiple of
        // four: the 1-bit row needs 125001 bytes, is padded to 125004, and the mark lands at
        // 124999.
        source.ScanLine(0)[source.RowBytes() - 5] = 0xA5;
        vcl::TBitmap back;
        Decode(Encode(source), back);
        ASSERT_EQ(back.Width(), 1'000'001);
        EXPECT_EQ(back.PixelFormat(), format);
        EXPECT_EQ(back.ScanLine(0)[source.RowBytes() - 5], 0xA5);
    }
}

TEST(PngWrite, EmptyPicturesAndFailingStreamsAreReported) {
    vcl::TBitmap empty;
    vcl::TMemoryStream out;
    EXPECT_THROW(vcl::WritePng(empty, out), vcl::EInvalidGraphic);
    // The refusal must come before the first byte is written, so the target stays empty.
    EXPECT_EQ(out.Size(), 0);

    // The stream's own failure passes on unchanged, not as a codec error.
    vcl::TBitmap picture;
    picture.SetPixelFormat(vcl::pf24bit);
    picture.SetSize(4, 4);
    const std::uint8_t storage[8] = {};
    vcl::TBytesStream readOnly(storage);
    EXPECT_THROW(vcl::WritePng(picture, readOnly), vcl::EWriteError);
}

}  // namespace
