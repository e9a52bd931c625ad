// Writing the BMP form and reading it back: exact sizes and exact round trips for every format.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "case_name.h"
#include "temp_folder.h"
#include "vcl/bitmap.h"
#include "vcl/bmp.h"
#include "vcl/exception.h"
#include "vcl/file_stream.h"
#include "vcl/memory_stream.h"

namespace {

using vcl::TBitmap;
using vcl::TPixelFormat;

// A palette whose three channels climb or fall at different rates, so exchanged channels show.
// Values wrap at 256: entry 100 is 44 (300 - 256), 155, 244 (500 - 256).
std::vector<vcl::TPaletteEntry> Ramp(int count) {
    std::vector<vcl::TPaletteEntry> out;
    for (int i = 0; i < count; ++i) {
        out.push_back({static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(255 - i),
                       static_cast<std::uint8_t>(i * 5), 0});
    }
    return out;
}

// How a case's bitmap is made: the format, and for palette formats the palette length and the
// declared count (-1: leave what setting the palette gives).
struct Shape {
    const char* name;
    TPixelFormat format;
    int width;
    int height;
    // 0 sets no palette at all, as for the direct-colour formats.
    int paletteLength = 0;
    long colorsUsed = -1;
    // The bit count and masks matter only to pfCustom; other formats ignore them.
    int customBits = 0;
    vcl::TBitFields masks = {};
};

// Brings a new bitmap into the given shape. The order matters: format and size come first because
// the rows are filled at the end, and the declared count follows the palette because setting a
// palette gives a count of its own.
void Make(const Shape& s, TBitmap& b) {
    if (s.format == vcl::pfCustom) {
        b.SetCustomFormat(s.customBits, s.masks);
    } else if (s.format != vcl::pfDevice) {
        // pfDevice needs no call, being the format a new bitmap already has.
        b.SetPixelFormat(s.format);
    }
    b.SetSize(s.width, s.height);
    if (s.paletteLength > 0) {
        const auto palette = Ramp(s.paletteLength);
        b.SetPaletteEntries(palette);
    }
    if (s.colorsUsed >= 0) b.SetColorsUsed(static_cast<std::uint32_t>(s.colorsUsed));
    // Every byte of the used part of each row differs from its neighbours and from other rows.
    const std::size_t used =
        (static_cast<std::size_t>(s.width) * static_cast<std::size_t>(b.BitCount()) + 7) / 8;
    // The length is rounded up to whole bytes: 37 pixels of 1 bit take (37 + 7) / 8 = 5 bytes. The
    // 3 spare bits of the last byte are filled too, and ExpectSamePicture compares them, so a
    // round trip has to keep them.
    for (int y = 0; y < s.height; ++y) {
        std::uint8_t* row = b.ScanLine(y);
        for (std::size_t i = 0; i < used; ++i)
            row[i] = static_cast<std::uint8_t>(static_cast<std::size_t>(y) * 31 + i * 7 + 1);
    }
}

std::vector<std::uint8_t> Save(const TBitmap& b) {
    vcl::TMemoryStream s;
    b.SaveToStream(s);
    // Copied out, because the stream and its memory end with this function.
    return {s.Memory().begin(), s.Memory().end()};
}

// Reads four bytes, lowest first, whatever the machine's byte order: 0x36, 0x04, 0, 0 gives 1078.
// The bytes are widened to unsigned before shifting, since a top byte of 0x80 or more would not
// fit a signed int. The caller makes sure that at + 3 is inside the data.
std::uint32_t U32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return d[at] | (std::uint32_t{d[at + 1]} << 8) | (std::uint32_t{d[at + 2]} << 16) |
           (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

// Ten bits for each colour, the top two bits of the word belonging to none.
const vcl::TBitFields k10bit = {0x3FF00000, 0x000FFC00, 0x000003FF};
const vcl::TBitFields k444 = {0x0F00, 0x00F0, 0x000F};

// Expected sizes: 14 + 40 header bytes, 12 for masks, 4 per table entry, rows padded to 4 bytes.
struct SizeCase {
    Shape shape;
    std::uint64_t bytes;
    std::uint32_t pixelOffset;
};

// The table takes the larger of palette length and declared count: 3 declared of 16 still writes
// 16 entries (64 bytes), while 300 declared over a palette of 256 writes 300 (1200 bytes). For the
// 1-bit row, 33 pixels need 5 bytes, padded to 8, so two rows make 16 bytes after a table of 8.
const SizeCase kSizeCases[] = {
    {{"empty device bitmap", vcl::pfDevice, 0, 0}, 54, 54},
    {{"device 3x2 (24-bit rows of 9+3)", vcl::pfDevice, 3, 2}, 54 + 24, 54},
    {{"24-bit 1x1", vcl::pf24bit, 1, 1}, 54 + 4, 54},
    {{"24-bit 257x3", vcl::pf24bit, 257, 3}, 54 + 772 * 3, 54},
    {{"32-bit 3x2", vcl::pf32bit, 3, 2}, 54 + 24, 54},
    {{"15-bit 3x2", vcl::pf15bit, 3, 2}, 54 + 16, 54},
    {{"16-bit 3x2 with masks", vcl::pf16bit, 3, 2}, 54 + 12 + 16, 66},
    {{"custom 32-bit 2x2", vcl::pfCustom, 2, 2, 0, -1, 32, k10bit}, 54 + 12 + 16, 66},
    {{"custom 16-bit 3x1", vcl::pfCustom, 3, 1, 0, -1, 16, k444}, 54 + 12 + 8, 66},
    {{"1-bit 33x2", vcl::pf1bit, 33, 2, 2}, 54 + 8 + 16, 62},
    {{"4-bit 9x3", vcl::pf4bit, 9, 3, 16}, 54 + 64 + 24, 118},
    {{"8-bit 5x5", vcl::pf8bit, 5, 5, 256}, 54 + 1024 + 40, 1078},
    {{"8-bit, 16-entry palette", vcl::pf8bit, 4, 1, 16}, 54 + 64 + 4, 118},
    {{"8-bit, declared 0 of 256", vcl::pf8bit, 4, 1, 256, 0}, 54 + 1024 + 4, 1078},
    {{"8-bit, declared 3 of 16", vcl::pf8bit, 4, 1, 16, 3}, 54 + 64 + 4, 118},
    {{"8-bit, declared 300", vcl::pf8bit, 4, 1, 256, 300}, 54 + 1200 + 4, 1254},
};

class BmpWriteSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(BmpWriteSize, FileSizeIsHeadersMasksTableAndPaddedRows) {
    const SizeCase& c = GetParam();
    TBitmap b;
    Make(c.shape, b);
    // The size worked out beforehand must match the table as well as the bytes really written.
    EXPECT_EQ(vcl::BmpFileSize(b), c.bytes);
    const auto file = Save(b);
    // Must stop the test on failure, because the checks below index into the file.
    ASSERT_EQ(file.size(), c.bytes);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(U32(file, 2), c.bytes);         // bfSize
    EXPECT_EQ(U32(file, 10), c.pixelOffset);  // bfOffBits
    EXPECT_EQ(U32(file, 14), 40u);            // always an info header
}

INSTANTIATE_TEST_SUITE_P(, BmpWriteSize, ::testing::ValuesIn(kSizeCases),
                         [](const ::testing::TestParamInfo<SizeCase>& row) {
                             // The name lies one level down, in the row's shape, so this suite
                             // picks it out itself.
                             return fixtures::CaseName(row.param.shape.name);
                         });

TEST(BmpWrite, TableHoldsThePaletteInBlueGreenRedOrder) {
    TBitmap b;
    Make({"4-bit", vcl::pf4bit, 2, 1, 16}, b);
    const auto file = Save(b);
    const auto palette = Ramp(16);
    for (std::size_t i = 0; i < 16; ++i) {
        // Without masks the table starts at 54, right after the two headers, with 4 bytes an
        // entry: entry 3 begins at 66. The fourth byte is reserved and stays 0.
        EXPECT_EQ(file[54 + 4 * i + 0], palette[i].peBlue);
        EXPECT_EQ(file[54 + 4 * i + 1], palette[i].peGreen);
        EXPECT_EQ(file[54 + 4 * i + 2], palette[i].peRed);
        EXPECT_EQ(file[54 + 4 * i + 3], 0);
    }
}

// Compares everything a file carries. The format is passed separately because a device bitmap
// comes back as another one. A failed size check leaves only this helper, before the row loop
// could ask for rows that got doesn't have; the calling test goes on.
void ExpectSamePicture(const TBitmap& got, const TBitmap& want, TPixelFormat format) {
    ASSERT_EQ(got.Width(), want.Width());
    ASSERT_EQ(got.Height(), want.Height());
    EXPECT_EQ(got.PixelFormat(), format);
    EXPECT_EQ(got.BitCount(), want.BitCount());
    EXPECT_EQ(got.BitFields(), want.BitFields());
    EXPECT_EQ(got.PaletteEntries(), want.PaletteEntries());
    // The declared count is left out only when a device bitmap came back as pf24bit; that test
    // checks the count itself.
    if (format != vcl::pf24bit || want.PixelFormat() != vcl::pfDevice) {
        EXPECT_EQ(got.ColorsUsed(), want.ColorsUsed());
    }
    const std::size_t used =
        (static_cast<std::size_t>(want.Width()) * static_cast<std::size_t>(want.BitCount()) + 7) /
        8;
    // Row padding is not compared: a 24-bit row of 7 pixels counts 21 bytes, not the 24 in the
    // file.
    for (int y = 0; y < want.Height(); ++y) {
        EXPECT_EQ(std::memcmp(got.ScanLine(y), want.ScanLine(y), used), 0) << "row " << y;
    }
}

// Palette length and declared count must both survive, even where they disagree: the 7-entry
// palette declared as 0 comes back with 7 entries and a count of 0, and 300 declared comes back as
// 300 with 256 entries.
const Shape kRoundTripShapes[] = {
    {"1-bit", vcl::pf1bit, 37, 3, 2},
    {"1-bit, declared 0", vcl::pf1bit, 8, 2, 2, 0},
    {"4-bit", vcl::pf4bit, 9, 4, 16},
    {"4-bit, 5-entry palette", vcl::pf4bit, 3, 3, 5},
    {"4-bit, declared 3 of 16", vcl::pf4bit, 3, 3, 16, 3},
    {"8-bit", vcl::pf8bit, 13, 5, 256},
    {"8-bit, declared 0", vcl::pf8bit, 6, 2, 256, 0},
    {"8-bit, declared 0 of a 7-entry palette", vcl::pf8bit, 6, 2, 7, 0},
    {"8-bit, declared 300", vcl::pf8bit, 6, 2, 256, 300},
    {"15-bit", vcl::pf15bit, 5, 3},
    {"16-bit", vcl::pf16bit, 5, 3},
    {"24-bit", vcl::pf24bit, 7, 3},
    {"32-bit", vcl::pf32bit, 3, 4},
    {"custom 16-bit", vcl::pfCustom, 5, 2, 0, -1, 16, k444},
    {"custom 32-bit", vcl::pfCustom, 3, 2, 0, -1, 32, k10bit},
    // Masks of 0 are masks the bitmap takes, so its file form takes them too.
    {"custom 32-bit without blue", vcl::pfCustom, 3, 2, 0, -1, 32, {0xFF0000, 0xFF00, 0}},
    {"custom 16-bit without masks", vcl::pfCustom, 3, 2, 0, -1, 16, {0, 0, 0}},
};

class BmpWriteFormat : public ::testing::TestWithParam<Shape> {};

TEST_P(BmpWriteFormat, EveryFormatRoundTripsExactly) {
    const Shape& s = GetParam();
    TBitmap original;
    Make(s, original);
    vcl::TMemoryStream stream;
    original.SaveToStream(stream);
    // Saving leaves the position at the end of the data, and loading starts at the current
    // position.
    stream.SetPosition(0);
    TBitmap loaded;
    loaded.LoadFromStream(stream);
    ExpectSamePicture(loaded, original, s.format);
    EXPECT_EQ(stream.Position(), stream.Size());  // the reader consumed the whole file
}

INSTANTIATE_TEST_SUITE_P(, BmpWriteFormat, ::testing::ValuesIn(kRoundTripShapes),
                         fixtures::CaseNameOfRow());

TEST(BmpWrite, DeviceBitmapIsWrittenAs24BitAndComesBackAsPf24bit) {
    TBitmap device;
    Make({"device", vcl::pfDevice, 5, 3}, device);
    ASSERT_EQ(device.PixelFormat(), vcl::pfDevice);
    vcl::TMemoryStream stream;
    device.SaveToStream(stream);
    stream.SetPosition(0);
    TBitmap loaded;
    loaded.LoadFromStream(stream);
    // A file holds no device-dependent pictures, so the copy is the device-independent pf24bit.
    ExpectSamePicture(loaded, device, vcl::pf24bit);
    EXPECT_EQ(loaded.ColorsUsed(), 0u);
}

TEST(BmpWrite, ReadsFromTheStreamsPositionNotItsStart) {
    TBitmap original;
    Make({"8-bit", vcl::pf8bit, 3, 3, 4}, original);
    vcl::TMemoryStream stream;
    const char prefix[] = "some leading bytes";
    // The length includes the string's closing zero, so the picture starts at 19, not at 0.
    // Offsets stored in the file count from its own first byte, and a reader taking them from the
    // stream's start would miss the pixels.
    stream.WriteBuffer(prefix, sizeof prefix);
    original.SaveToStream(stream);
    const std::int64_t end = stream.Position();
    stream.WriteBuffer(prefix, sizeof prefix);  // and trailing ones
    stream.SetPosition(sizeof prefix);
    TBitmap loaded;
    loaded.LoadFromStream(stream);
    ExpectSamePicture(loaded, original, vcl::pf8bit);
    // The picture takes 54 + 16 + 12 = 82 bytes, so the reader must stop at 19 + 82 = 101 and
    // leave the trailing bytes to whoever reads next.
    EXPECT_EQ(stream.Position(), end);
}

class BmpFileTest : public ::testing::Test {
  protected:
    // Only joins the names; a folder inside the given name is not created, which
    // FailedSaveLeavesNoFile relies on.
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Each test gets a fixture object of its own, and with it its own TempFolder.
    fixtures::TempFolder dir_{"vcl-bmp-test"};
};

TEST_F(BmpFileTest, SaveToFileAndLoadFromFileRoundTrip) {
    // The larger picture spans several of the writer's file chunks.
    const Shape shapes[] = {{"4-bit", vcl::pf4bit, 11, 7, 16, 9},
                            {"24-bit, 1 MB", vcl::pf24bit, 700, 500}};
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.name);
        TBitmap original;
        Make(s, original);
        // Both shapes use the same path, so the second save also has to replace an existing file.
        // The larger one is 54 + 2100 * 500 = 1050054 bytes.
        const std::string path = Path("picture.bmp");
        original.SaveToFile(path);
        EXPECT_EQ(std::filesystem::file_size(path), vcl::BmpFileSize(original));
        TBitmap loaded;
        loaded.LoadFromFile(path);
        ExpectSamePicture(loaded, original, s.format);
    }
}

TEST_F(BmpFileTest, LoadFromFileNamesTheFileAndKeepsTheBitmap) {
    const std::string path = Path("broken.bmp");
    {
        // The inner block ends the stream's life, so the file is closed before it is loaded below.
        vcl::TFileStream out(path, vcl::TFileMode::Create);
        // The length is given outright because the text holds zeros and would otherwise seem to
        // end after two characters.
        out.WriteBuffer("BM\0\0", 4);
    }
    TBitmap kept;
    Make({"24-bit", vcl::pf24bit, 2, 2}, kept);
    // Caught by hand rather than with EXPECT_THROW, since the message is checked as well as the
    // type.
    try {
        kept.LoadFromFile(path);
        FAIL() << "a 4-byte file loaded";
    } catch (const vcl::EInvalidGraphic& e) {
        // rfind from position 0 finds the text only at the very start, so this means the message
        // begins with the path.
        EXPECT_EQ(std::string(e.what()).rfind(path + ": ", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("too short"), std::string::npos) << e.what();
    }
    // A failed load must leave the size and format from before the call.
    EXPECT_EQ(kept.Width(), 2);
    EXPECT_EQ(kept.PixelFormat(), vcl::pf24bit);
    // A file that cannot be opened is reported by another exception type than one with bad
    // contents.
    EXPECT_THROW(kept.LoadFromFile(Path("missing.bmp")), vcl::EFOpenError);
}

TEST_F(BmpFileTest, FailedSaveLeavesNoFile) {
    TBitmap b;
    Make({"24-bit", vcl::pf24bit, 2, 2}, b);
    const std::string path = Path("no-such-folder/out.bmp");
    EXPECT_THROW(b.SaveToFile(path), vcl::EStreamError);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(BmpFileTest, WritersRefusalNamesTheFileAndWritesNothing) {
    // A declared colour table of 2^31 entries cannot be held by the file form.
    TBitmap b;
    Make({"8-bit", vcl::pf8bit, 2, 2, 4, 4}, b);
    // Set after Make because Shape holds the count in a long, which has only 32 bits on Windows
    // and cannot take this value. At 4 bytes an entry the table would need 2^33 bytes, more than
    // the file's 32-bit size and offset fields can express.
    b.SetColorsUsed(0x80000000u);
    const std::string path = Path("huge-table.bmp");
    try {
        b.SaveToFile(path);
        FAIL() << "a 2^31-entry colour table was written";
    } catch (const vcl::EInvalidGraphic& e) {
        EXPECT_EQ(std::string(e.what()).rfind(path + ": ", 0), 0u) << e.what();
    }
    // Here the folder exists and could take the file, so its absence comes from the refusal and
    // not from a failed open.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
