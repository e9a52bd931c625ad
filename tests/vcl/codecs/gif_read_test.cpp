// Reading GIF files: palette bitmaps of 1, 4 or 8 bits with the frame's colour table, the first
// frame composed on the logical screen (offsets, clipping, interlacing), the transparent index,
// the frame count of animations, and the refusal of cut, lying and damaged files.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checking_sink.h"
#include "codecs/decoders.h"
#include "gif_fixtures.h"
#include "reader_harness.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace {

using codectest::CheckingSink;
using codectest::EncodeGif;
using codectest::GifBytes;
using codectest::GifFixture;
using codectest::GifFrame;
using codectest::GifRamp;

// The indices are a fixed function of position, so a failing row can be reproduced. The i / 3 term
// keeps neighbouring steps uneven: with 4 colours the first four indices are 0, 3, 2, 2. The
// modulus keeps them below colors, so they fit a table of that many entries; colors must not be 0.
std::vector<std::uint8_t> Indices(int width, int height, int colors, int seed = 0) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width * height));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<std::uint8_t>((i * 7 + i / 3 + static_cast<std::size_t>(seed)) %
                                           static_cast<std::size_t>(colors));
    }
    return out;
}

// The indices are in display order, top row first, even when interlaced is true: Composed reads
// them row by row without looking at that flag. A test that changes the size afterwards must
// replace the indices too.
GifFrame Frame(int left, int top, int width, int height, int colors, bool interlaced = false) {
    GifFrame frame;
    frame.left = left;
    frame.top = top;
    frame.width = width;
    frame.height = height;
    frame.interlaced = interlaced;
    frame.indices = Indices(width, height, colors);
    return frame;
}

// The screen as the first frame should leave it: the background index, then the frame's pixels
// where they fall on the screen.
std::vector<int> Composed(const GifFixture& fixture) {
    // Pixels the frame doesn't cover keep this background index, which is read against whichever
    // table the bitmap gets, so a test with a small local table needs a background inside it.
    std::vector<int> screen(static_cast<std::size_t>(fixture.width * fixture.height),
                            fixture.background);
    const GifFrame& f = fixture.frames.at(0);
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            // Frame coordinates become screen coordinates here. A transparent index gets no
            // special treatment: it overwrites the background like any other.
            const int sx = f.left + x;
            const int sy = f.top + y;
            // Checking the right and bottom edges is enough because the fixtures use no negative
            // offsets. The source index below still steps by the full f.width, so a clipped row
            // doesn't shift the next one.
            if (sx < fixture.width && sy < fixture.height) {
                screen[static_cast<std::size_t>(sy * fixture.width + sx)] =
                    f.indices[static_cast<std::size_t>(y * f.width + x)];
            }
        }
    }
    return screen;
}

// A row of indices packed as a bitmap's: leftmost pixel in the high bits, zero after the last.
std::vector<std::uint8_t> PackedRow(const std::vector<int>& screen, int y, int width, int bits,
                                    std::size_t rowBytes) {
    // Starting from zero matters twice: the loop ORs pixels in, and the unused bits and padding
    // bytes up to rowBytes are compared as well.
    std::vector<std::uint8_t> row(rowBytes, 0);
    for (int x = 0; x < width; ++x) {
        // For 4 bits, pixel 1 starts at bit 4 and is shifted by 8 - 4 - 4 = 0, into the low half
        // of byte 0. For 1 bit, pixel 9 goes to byte 1, shifted by 8 - 1 - 1 = 6. At 8 bits the
        // shift is 0.
        const int bit = x * bits;
        row[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(
            screen[static_cast<std::size_t>(y * width + x)] << (8 - bits - bit % 8));
    }
    return row;
}

// A new stream is made per call, so one file can be decoded repeatedly from its start. Refusals
// leave as exceptions, and the report carries both the facts and the warnings.
vcl::TPictureReport Decode(const GifBytes& file, vcl::TBitmap& bitmap,
                           const vcl::TImageLimits& limits = {}) {
    vcl::TBytesStream stream(file);
    return vcl::ReadPicture(stream, bitmap, limits);
}

// Checks the picture against the model, through a bitmap (rows of the sink's own) and through a
// sink without rows of its own.
void ExpectComposed(const GifFixture& fixture, const GifBytes& file) {
    vcl::TBitmap bitmap;
    Decode(file, bitmap);
    // The sizes must match before rows are compared, since the loop below asks the bitmap for scan
    // lines up to the fixture's height. A failed ASSERT leaves just this helper; the calling test
    // goes on.
    ASSERT_EQ(bitmap.Width(), fixture.width);
    ASSERT_EQ(bitmap.Height(), fixture.height);
    // The depth is taken from the decoded bitmap, so this helper doesn't prove that the right
    // pixel format was chosen; tests that care check it themselves.
    const int bits = vcl::BitsPerPixel(bitmap.PixelFormat());
    const std::vector<int> screen = Composed(fixture);
    // The second decode needs its own stream, because the first one was used up inside Decode.
    vcl::TBytesStream stream(file);
    CheckingSink sink;
    vcl::DecodePicture(stream, sink);
    ASSERT_TRUE(sink.Ended());
    EXPECT_EQ(sink.Faults(), "");
    for (int y = 0; y < fixture.height; ++y) {
        // One expected row serves both comparisons, so the sink's row must have the bitmap's full
        // RowBytes length, padding included, and not just the bytes that hold pixels.
        const auto expected = PackedRow(screen, y, fixture.width, bits, bitmap.RowBytes());
        const std::uint8_t* row = bitmap.ScanLine(y);
        EXPECT_EQ(std::vector<std::uint8_t>(row, row + bitmap.RowBytes()), expected) << "row " << y;
        EXPECT_EQ(sink.Row(y), expected) << "sink row " << y;
    }
}

// The fourth member of an entry is set to 0, so comparing whole entries also requires it to be 0
// in the bitmap's palette.
std::vector<vcl::TPaletteEntry> Entries(const std::vector<codectest::GifColor>& colors) {
    std::vector<vcl::TPaletteEntry> out;
    for (const auto& c : colors) out.push_back(vcl::TPaletteEntry{c.r, c.g, c.b, 0});
    return out;
}

TEST(GifRead, PaletteBitmapsTakeTheSizeOfTheColourTable) {
    // There is no 2-bit row here: a table of 4 colours is widened to pf4bit, and one of 32 to
    // pf8bit. tableBits stays the table's own size, so BitsPerSample is 2 and 5 for those two, not
    // 4 and 8.
    const struct {
        int colors;
        int tableBits;
        vcl::TPixelFormat format;
    } tables[] = {
        {2, 1, vcl::pf1bit},  {4, 2, vcl::pf4bit},   {16, 4, vcl::pf4bit},
        {32, 5, vcl::pf8bit}, {256, 8, vcl::pf8bit},
    };
    // Width 13 leaves a partly filled last byte at 1 bit (5 of 8 bits used) and at 4 bits. Heights
    // 9 and 17 put rows in all four interlace passes, while height 1 has rows in the first pass
    // alone.
    const struct {
        int width;
        int height;
    } sizes[] = {{1, 1}, {13, 9}, {5, 17}};
    for (const auto& table : tables) {
        for (const auto& size : sizes) {
            for (const bool interlaced : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << table.colors << " colours, " << size.width << "x" << size.height
                             << (interlaced ? " interlaced" : ""));
                GifFixture fixture;
                fixture.width = size.width;
                fixture.height = size.height;
                fixture.palette = GifRamp(table.colors);
                fixture.frames = {Frame(0, 0, size.width, size.height, table.colors, interlaced)};
                const GifBytes file = EncodeGif(fixture);
                vcl::TBitmap bitmap;
                const vcl::TPictureReport report = Decode(file, bitmap);
                const vcl::TPictureFacts& facts = report.Facts;
                EXPECT_EQ(facts.Format, vcl::TPictureFormat::Gif);
                EXPECT_EQ(facts.ColorType, vcl::TColorType::Palette);
                EXPECT_EQ(facts.BitsPerSample, table.tableBits);
                EXPECT_EQ(facts.Frames, 1);
                EXPECT_FALSE(facts.Alpha);
                EXPECT_FALSE(facts.TransparentIndex);
                EXPECT_EQ(facts.FileBytes, file.size());
                EXPECT_TRUE(report.Warnings.empty());
                ASSERT_EQ(bitmap.PixelFormat(), table.format);
                EXPECT_EQ(bitmap.ColorsUsed(), static_cast<std::uint32_t>(table.colors));
                const auto palette = bitmap.PaletteEntries();
                const auto expected = Entries(fixture.palette);
                // The bitmap may hold more entries than the file's table, so the leading ones are
                // compared. The size is asserted first because this form of std::equal takes its
                // length from expected and would read past a shorter palette.
                ASSERT_GE(palette.size(), expected.size());
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), palette.begin()));
                ExpectComposed(fixture, file);
            }
        }
    }
}

TEST(GifRead, TheFirstFrameIsDrawnAtItsOffsetOverTheBackground) {
    struct Row {
        const char* name;
        GifFrame frame;
        bool ownTable;
    };
    // The far corner frame ends exactly on the 13x9 screen: 12 + 1 = 13 and 8 + 1 = 9. The last
    // frame covers the whole screen, so no background is left to see there.
    const Row rows[] = {
        {"inside", Frame(5, 2, 4, 3, 16), false},
        {"at the far corner", Frame(12, 8, 1, 1, 16), false},
        {"interlaced, inside", Frame(3, 1, 6, 7, 16, true), false},
        {"its own table", Frame(2, 3, 7, 5, 4), true},
        {"its own table, interlaced", Frame(0, 0, 13, 9, 4, true), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GifFixture fixture;
        fixture.width = 13;
        fixture.height = 9;
        // A background other than 0 tells a filled screen from memory that was merely cleared. It
        // also has to stay below 4, because two rows replace the table with one of 4 entries.
        fixture.background = 3;
        fixture.palette = GifRamp(16);
        fixture.frames = {row.frame};
        if (row.ownTable) fixture.frames[0].palette = GifRamp(4, 99);
        const GifBytes file = EncodeGif(fixture);
        vcl::TBitmap bitmap;
        Decode(file, bitmap);
        // Entry 1 shows which table the bitmap took: the frame's own where it has one, else the
        // global one. ExpectComposed compares indices and would not notice the wrong colours.
        EXPECT_EQ(bitmap.PaletteEntries().at(1),
                  Entries(row.ownTable ? fixture.frames[0].palette : fixture.palette).at(1));
        ExpectComposed(fixture, file);
    }
}

// giflib writes no frame that leaves the screen; such files come from other writers. The frame
// is written for a screen of its size, which is then made smaller.
GifBytes WithScreen(GifBytes file, int width, int height) {
    // Bytes 6 to 9 follow the six-byte signature and hold the screen's width and height, low byte
    // first. The frame's own descriptor is untouched, which is what makes it stick out. The file
    // must have at least ten bytes.
    file[6] = static_cast<std::uint8_t>(width);
    file[7] = static_cast<std::uint8_t>(width >> 8);
    file[8] = static_cast<std::uint8_t>(height);
    file[9] = static_cast<std::uint8_t>(height >> 8);
    return file;
}

TEST(GifRead, AFrameLeavingTheScreenIsClipped) {
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "progressive");
        GifFixture fixture;
        fixture.width = 13;
        fixture.height = 17;
        fixture.background = 1;
        fixture.palette = GifRamp(256);
        // The frame fits the 13x17 screen exactly. On the 8x10 screen, 8 - 4 = 4 of its 9 columns
        // and 10 - 6 = 4 of its 11 rows remain, and the hidden pixels still have to be decoded to
        // reach the visible ones after them.
        fixture.frames = {Frame(4, 6, 9, 11, 256, interlaced)};
        const GifBytes file = WithScreen(EncodeGif(fixture), 8, 10);
        // The model must shrink after the encoding and before the comparison, so that Composed
        // clips at the same edges as the patched file.
        fixture.width = 8;
        fixture.height = 10;
        ExpectComposed(fixture, file);
    }
}

TEST(GifRead, TheTransparentIndexOfTheFirstFrameIsReported) {
    // Index 0 is listed because it must not be mistaken for no index. Index 20 lies outside the
    // 16-entry table, so it is dropped and Alpha stays false with it.
    const struct {
        const char* name;
        std::optional<int> first;
        std::optional<int> second;
        std::optional<int> reported;
    } rows[] = {
        {"first frame", 5, std::nullopt, 5},
        {"index 0", 0, 7, 0},
        {"second frame only", std::nullopt, 5, std::nullopt},
        {"beyond the table", 20, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GifFixture fixture;
        fixture.width = 4;
        fixture.height = 3;
        fixture.palette = GifRamp(16);
        fixture.frames = {Frame(0, 0, 4, 3, 16), Frame(1, 1, 2, 2, 16)};
        fixture.frames[0].transparent = row.first;
        fixture.frames[1].transparent = row.second;
        vcl::TBitmap bitmap;
        const vcl::TPictureFacts facts = Decode(EncodeGif(fixture), bitmap).Facts;
        EXPECT_EQ(facts.TransparentIndex, row.reported);
        EXPECT_EQ(facts.Alpha, row.reported.has_value());
        EXPECT_EQ(bitmap.PixelFormat(), vcl::pf4bit);  // the index stays an index
    }
}

TEST(GifRead, AnimationsGiveTheirFirstFrameAndCountEveryFrame) {
    for (const int frames : {2, 3, 1000}) {
        SCOPED_TRACE(::testing::Message() << frames << " frames");
        GifFixture fixture;
        fixture.width = 6;
        fixture.height = 5;
        fixture.palette = GifRamp(8);
        fixture.frames = {Frame(0, 0, 6, 5, 8)};
        for (int i = 1; i < frames; ++i) {
            // The offsets and sizes keep later frames on the 6x5 screen: left is at most 4 with
            // width at most 2, and top at most 3 with height 1.
            GifFrame later = Frame(i % 5, i % 4, 1 + i % 2, 1, 8);
            // A flat colour replaces the usual pattern, so a later frame drawn over the first
            // would show as wrong pixels in ExpectComposed.
            later.indices.assign(later.indices.size(), static_cast<std::uint8_t>(i % 8));
            later.interlaced = i % 3 == 0;
            if (i % 2 == 0) later.palette = GifRamp(2, i);
            fixture.frames.push_back(later);
        }
        const GifBytes file = EncodeGif(fixture);
        vcl::TBitmap bitmap;
        EXPECT_EQ(Decode(file, bitmap).Facts.Frames, frames);
        ExpectComposed(fixture, file);
    }
}

GifFixture TwoFrames() {
    GifFixture fixture;
    fixture.width = 30;
    fixture.height = 20;
    fixture.palette = GifRamp(64);
    fixture.frames = {Frame(0, 0, 30, 20, 64), Frame(3, 3, 20, 10, 64)};
    // Another seed gives the second frame different pixels from the first.
    fixture.frames[1].indices = Indices(20, 10, 64, 5);
    return fixture;
}

// The reason a decode gives, or "" when it succeeds.
std::string Refusal(const GifBytes& file, const vcl::TImageLimits& limits = {},
                    bool mayBegin = false) {
    // mayBegin is passed as true for files whose fault lies in the pixel codes, because the sink
    // has been told the header by the time those are decompressed.
    return codectest::RefusalOf(file, limits, mayBegin);
}

TEST(GifRead, DamageAfterTheFirstFrameGivesThePictureAndAWarning) {
    const GifFixture fixture = TwoFrames();
    const GifBytes file = EncodeGif(fixture);
    GifBytes unknownBlock = EncodeGif(fixture);
    unknownBlock.back() = 0x77;  // neither a block nor the trailer
    // The 30 bytes cut off take the trailer, the block terminator and the tail of the second
    // frame's pixel data, so that frame isn't counted. In the other two rows both frames are
    // complete before the damage, so the count stays 2.
    const struct {
        const char* name;
        GifBytes file;
        int frames;
        const char* warning;
    } rows[] = {
        {"no trailer", GifBytes(file.begin(), file.end() - 1), 2, "ends without its trailer"},
        {"cut in the second frame", GifBytes(file.begin(), file.end() - 30), 1, "ends inside"},
        {"an unknown block", unknownBlock, 2, "damaged after its first frame"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        vcl::TBitmap bitmap;
        const vcl::TPictureReport report = Decode(row.file, bitmap);
        EXPECT_EQ(report.Facts.Frames, row.frames);
        // Exactly one warning is required, and asserting it first keeps Warnings[0] below from
        // reading an empty list.
        ASSERT_EQ(report.Warnings.size(), 1u);
        EXPECT_NE(report.Warnings[0].find(row.warning), std::string::npos) << report.Warnings[0];
        GifFixture first = fixture;
        first.frames.resize(1);
        ExpectComposed(first, row.file);
    }
}

// The low byte goes first, as GIF stores its numbers: 60000 is 0xEA60 and becomes 0x60, 0xEA. Bits
// above the sixteenth are lost, so 65535 is the largest usable value.
void PutLe16(GifBytes& out, int v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A GIF written byte by byte: a screen with a global table of 2^globalBits entries (none for 0),
// one frame with a local table of 2^localBits entries (none for 0) and the given LZW bytes.
GifBytes RawGif(int screenWidth, int screenHeight, int globalBits, int frameWidth, int frameHeight,
                int localBits, const std::vector<std::uint8_t>& lzw, int codeSize = 2) {
    GifBytes out = {'G', 'I', 'F', '8', '9', 'a'};
    PutLe16(out, screenWidth);
    PutLe16(out, screenHeight);
    // The top bit says that a global table follows, and the low three bits hold its size as bits
    // minus one: globalBits 1 gives 0xF0 and two entries. The usable range is therefore 1 to 8,
    // with 0 for no table.
    out.push_back(static_cast<std::uint8_t>(globalBits > 0 ? 0xF0 | (globalBits - 1) : 0x70));
    out.push_back(0);  // background
    out.push_back(0);  // aspect
    // An entry takes three bytes, so the table is 3 << globalBits long: 6 bytes for 1 bit, 96 for
    // 5. Its length must agree with the flag byte above, or the reader would look for the frame in
    // the wrong place.
    out.insert(out.end(), globalBits > 0 ? std::size_t{3} << globalBits : 0, 0x80);
    out.push_back(0x2C);
    PutLe16(out, 0);
    PutLe16(out, 0);
    PutLe16(out, frameWidth);
    PutLe16(out, frameHeight);
    out.push_back(static_cast<std::uint8_t>(localBits > 0 ? 0x80 | (localBits - 1) : 0));
    out.insert(out.end(), localBits > 0 ? std::size_t{3} << localBits : 0, 0x40);
    // The LZW minimum code size: 2 gives 3-bit codes, clear 4, end 5.
    out.push_back(static_cast<std::uint8_t>(codeSize));
    // The codes go into a single sub-block whose length is one byte, so lzw may hold at most 255
    // bytes. An empty one would write 0 here, which already ends the data.
    out.push_back(static_cast<std::uint8_t>(lzw.size()));
    out.insert(out.end(), lzw.begin(), lzw.end());
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

// LZW codes of 3 bits, least significant first: clear, 1, end -- one pixel of index 1.
const std::vector<std::uint8_t> kOnePixel = {0x4C, 0x01};

TEST(GifRead, AHandWrittenFileReads) {
    vcl::TBitmap bitmap;
    Decode(RawGif(1, 1, 1, 1, 1, 0, kOnePixel), bitmap);
    ASSERT_EQ(bitmap.PixelFormat(), vcl::pf1bit);
    // Index 1 in the leftmost pixel of a 1-bit row sets the top bit, and the seven unused bits
    // stay zero.
    EXPECT_EQ(bitmap.ScanLine(0)[0], 0x80);
}

TEST(GifRead, LyingAndDamagedFilesAreRefused) {
    struct Row {
        const char* name;
        GifBytes file;
        const char* reason;
        vcl::TImageLimits limits = {};
        // Set for rows whose fault shows up once pixels are decompressed; the others must be
        // refused from the headers and sizes alone.
        bool afterBegin = false;
    };
    // The huge frame sits on a 1x1 screen, so the frame's size needs its own check. 10000x10000 is
    // 100000000 pixels, under the limit of 268435456, and is refused because two bytes of codes
    // can't fill it. Index 3 can be coded with a table of 2 because a minimum code size of 2
    // allows indices 0 to 3.
    const Row rows[] = {
        {"no colour table", RawGif(1, 1, 0, 1, 1, 0, kOnePixel), "has no colour table"},
        {"a huge screen", RawGif(65535, 65535, 1, 1, 1, 0, kOnePixel),
         "65535x65535 pixels, more than the limit"},
        {"a huge frame", RawGif(1, 1, 1, 60000, 60000, 0, kOnePixel),
         "the first GIF frame declares 60000x60000 pixels, more than the limit of 268435456"},
        {"a frame larger than its data", RawGif(1, 1, 1, 10000, 10000, 0, kOnePixel),
         "the first GIF frame declares 10000x10000 pixels but only "},
        // clear, 1, then 7 while the next free code is 6; then end.
        {"an LZW code out of range",
         RawGif(4, 1, 1, 4, 1, 0, {0xCC, 0x0B}),
         "LZW code out of range",
         {},
         true},
        // clear, 3, end: index 3 of a table of 2.
        {"an index beyond the table",
         RawGif(1, 1, 1, 1, 1, 0, {0x5C, 0x01}),
         "colour index 3, beyond its colour table of 2 entries",
         {},
         true},
        // 7-bit codes: clear 64, 32, end 65; index 32 of a table of 32, in a row of bytes.
        {"an 8-bit index beyond the table",
         RawGif(1, 1, 5, 1, 1, 0, {0x40, 0x50, 0x10}, 6),
         "colour index 32, beyond its colour table of 32 entries",
         {},
         true},
        {"pixels end early",
         RawGif(3, 1, 1, 3, 1, 0, kOnePixel),
         "end before the frame is complete",
         {},
         true},
        {"not a GIF", GifBytes{'G', 'I', 'F', '8', '9', 'a', 0},
         "ends before the picture is complete"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string reason = Refusal(row.file, row.limits, row.afterBegin);
        EXPECT_NE(reason.find(row.reason), std::string::npos) << reason;
    }
}

// Takes the facts and stops the decoding there, as a reader of the header alone does.
class HeaderOnly final : public vcl::TPictureSink {
  public:
    // Stop has no base class, so a handler for std::exception would not catch it, and the test can
    // tell this deliberate stop from a refusal.
    struct Stop {};
    void Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout&) override {
        // The copy has to come before the throw; it stays readable in the test because the sink
        // outlives the unwinding.
        facts_ = facts;
        throw Stop{};
    }
    void Rows(int, int, const std::uint8_t*, std::ptrdiff_t) override {}
    vcl::TPictureFacts facts_;
};

// The header is told before any pixel is decompressed: a file whose codes are damaged, or cut
// in its first frame's pixels, is described, and refused once its pixels are decoded.
TEST(GifRead, TheHeaderIsToldBeforeAnyPixelIsDecompressed) {
    // The last six bytes are the code size, the length 2, two bytes of codes, the terminator and
    // the trailer. Cutting four leaves a length that promises two bytes which don't follow.
    const GifBytes whole = RawGif(4, 1, 1, 4, 1, 0, kOnePixel);
    const struct {
        const char* name;
        GifBytes file;
        const char* reason;
    } rows[] = {
        {"an LZW code out of range", RawGif(4, 1, 1, 4, 1, 0, {0xCC, 0x0B}),
         "LZW code out of range"},
        {"cut in the first frame's pixels", GifBytes(whole.begin(), whole.end() - 4),
         "ends before the picture is complete"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HeaderOnly header;
        vcl::TBytesStream stream(row.file);
        // The throw must be Stop itself: a decoder that touched the codes first would raise its
        // own error, and the expectation would fail.
        EXPECT_THROW(vcl::DecodeGif(stream, header, {}), HeaderOnly::Stop);
        EXPECT_EQ(header.facts_.Width, 4);
        EXPECT_EQ(header.facts_.Frames, 1);
        // The same file goes through a full decode, to show that the fault is still found when the
        // sink doesn't stop at the header.
        const std::string reason = Refusal(row.file, {}, true);
        EXPECT_NE(reason.find(row.reason), std::string::npos) << reason;
    }
}

}  // namespace

namespace codectest {

// One frame: a cut anywhere in it, from the screen descriptor on, leaves the picture incomplete;
// without only its trailer the picture is whole.
std::vector<ReaderCase> GifReaderCases() {
    ReaderCase row;
    row.name = "GIF";
    row.make = [] {
        GifFixture single = TwoFrames();
        // The second frame is dropped because damage after the first frame yields a picture with a
        // warning, so cuts there would not be refused.
        single.frames.resize(1);
        return EncodeGif(single);
    };
    // These repeat the screen size set in TwoFrames and have to change with it.
    row.width = 30;
    row.height = 20;
    row.decoder = vcl::DecodeGif;
    // The trailer is the last byte, so a file one byte short still holds the complete frame and
    // its terminator.
    row.wholeFrom = [](const std::vector<std::uint8_t>& file) { return file.size() - 1; };
    row.cutReason = "ends before the picture is complete";
    row.reasonFrom = 8;
    return {row};
}

}  // namespace codectest
