// Picture files: the format is taken from the content, every failure names the file, and a
// failed load or save loses nothing.
#include "vcl/picture_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "case_name.h"
#include "codec_fixtures.h"
#include "codecs/decoders.h"
#include "temp_folder.h"
#include "vcl/bitmap.h"
#include "vcl/bmp.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"

namespace fs = std::filesystem;

namespace {

using codectest::Bytes;
using vcl::TPictureFormat;

// The first bytes of a file and the format they should give; an empty optional means that no known
// format matches.
struct DetectionRow {
    const char* name;
    Bytes head;
    std::optional<TPictureFormat> format;
};

void PrintTo(const DetectionRow& row, std::ostream* out) {
    *out << row.name;
}

class PictureFormatDetection : public ::testing::TestWithParam<DetectionRow> {};

// Detection sees only these bytes, with no name and no stream, so a head too short to decide has
// to give no format instead of reading on.
TEST_P(PictureFormatDetection, FromTheLeadingBytes) {
    EXPECT_EQ(vcl::DetectPictureFormat(GetParam().head), GetParam().format);
}

// Most formats have a near miss beside the match: one byte short, one byte changed, or the right
// container with other content. In RIFF files bytes 4 to 7 are a size and only the name at byte 8
// tells WebP from sound. In the `ftyp` rows the major brand is at byte 8 and the compatible brands
// start at byte 16; an `avif` there outweighs a major brand of `mif1`.
const DetectionRow kDetectionRows[] = {
    {"bmp magic alone", {'B', 'M'}, TPictureFormat::Bmp},
    {"bmp", {'B', 'M', 0x36, 0x00}, TPictureFormat::Bmp},
    {"png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0}, TPictureFormat::Png},
    {"png signature cut short", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A}, std::nullopt},
    {"png signature with a changed byte",
     {0x89, 'P', 'N', 'G', '\n', '\n', 0x1A, '\n'},
     std::nullopt},
    {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0}, TPictureFormat::Jpeg},
    {"jpeg start of image alone", {0xFF, 0xD8}, std::nullopt},
    {"one byte", {'B'}, std::nullopt},
    {"gif", {'G', 'I', 'F', '8', '9', 'a'}, TPictureFormat::Gif},
    {"gif of an unknown version", {'G', 'I', 'F', '8', '8', 'a'}, std::nullopt},
    {"tiff little-endian", {'I', 'I', 42, 0}, TPictureFormat::Tiff},
    {"tiff big-endian", {'M', 'M', 0, 42}, TPictureFormat::Tiff},
    {"tiff byte order and magic disagree", {'I', 'I', 0, 42}, std::nullopt},
    {"webp", {'R', 'I', 'F', 'F', 9, 0, 0, 0, 'W', 'E', 'B', 'P'}, TPictureFormat::WebP},
    {"riff of a sound", {'R', 'I', 'F', 'F', 9, 0, 0, 0, 'W', 'A', 'V', 'E'}, std::nullopt},
    {"ppm", {'P', '6', '\n'}, TPictureFormat::Pnm},
    {"pam", {'P', '7', '\n'}, TPictureFormat::Pnm},
    {"pnm of an unknown kind", {'P', '8', '\n'}, std::nullopt},
    {"pnm without white space", {'P', '6'}, std::nullopt},
    {"heif",
     {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1'},
     TPictureFormat::Heif},
    {"avif",
     {0, 0, 0, 24, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f', 0, 0, 0, 0, 'm', 'i', 'f', '1'},
     TPictureFormat::Avif},
    {"avif whose major brand is heif's",
     {0, 0, 0, 24, 'f', 't', 'y', 'p', 'm', 'i', 'f', '1', 0, 0, 0, 0, 'a', 'v', 'i', 'f'},
     TPictureFormat::Avif},
    {"a video",
     {0, 0, 0, 20, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm', 0, 0, 0, 0, 'm', 'p', '4', '1'},
     std::nullopt},
    {"nothing", {}, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(PictureFormat, PictureFormatDetection, ::testing::ValuesIn(kDetectionRows),
                         fixtures::CaseNameOfRow());

// The table is what names, detects and dispatches a form: every row's name is the form's name,
// each form has one row, and the message about an unknown file lists them all.
TEST(DecoderTable, EachFormHasOneRowWhoseNameEveryListUses) {
    const auto rows = vcl::Decoders();
    // Nine is the number of formats the detection rows above expect. Being fatal, it also
    // guarantees that rows.back() below has a row to return.
    ASSERT_GE(rows.size(), 9u);
    std::set<TPictureFormat> formats;
    std::set<std::string> names;
    for (const vcl::DecoderRow& row : rows) {
        SCOPED_TRACE(row.name);
        // insert() reports false in `second` when the value was already in the set, so a repeated
        // format or name fails at its second row.
        EXPECT_TRUE(formats.insert(row.format).second) << "two rows of one form";
        EXPECT_TRUE(names.insert(row.name).second) << "two rows of one name";
        EXPECT_STREQ(vcl::PictureFormatName(row.format), row.name);
        EXPECT_NE(vcl::KnownFormatList().find(row.name), std::string::npos);
        // A row needs both functions, one to recognise the format and one to decode it; a null
        // pointer here would otherwise only show when a file reached that row.
        ASSERT_NE(row.sniff, nullptr);
        ASSERT_NE(row.decode, nullptr);
    }
    // The list reads as a sentence, so the last row's name must follow the word "or"; a new row
    // added at the end has to take over that place.
    EXPECT_NE(vcl::KnownFormatList().find(std::string(" or ") + rows.back().name),
              std::string::npos);
}

// Only the text after the last dot of the last path component counts, and case is ignored:
// `a.b.jpg` is JPEG, while the dot in `dir.png/file` belongs to the folder. `chart.gif` gives no
// format here although GIF content is detected above.
TEST(PictureFormat, ChosenForAFileNameByItsExtension) {
    const struct {
        const char* name;
        std::optional<TPictureFormat> format;
    } rows[] = {
        {"out.bmp", TPictureFormat::Bmp},  {"dir/OUT.PNG", TPictureFormat::Png},
        {"a.b.jpg", TPictureFormat::Jpeg}, {"photo.JPeg", TPictureFormat::Jpeg},
        {"chart.gif", std::nullopt},       {"noextension", std::nullopt},
        {"dir.png/file", std::nullopt},    {"trailing.", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(vcl::PictureFormatForFileName(row.name), row.format) << row.name;
    }
}

// GoogleTest builds a new fixture object for each test, so files put in `dir_` by one test are not
// in the way of another. The checks on Names() depend on the folder starting out empty.
class PictureFileTest : public ::testing::Test {
  protected:
    std::string Put(const std::string& name, const Bytes& bytes) const {
        const std::string path = (dir_ / name).string();
        // The stream is a temporary that is destroyed, and so flushed and closed, at the end of
        // this statement; the file is complete before its path is returned. A file already there
        // is overwritten.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // A file that cannot be opened gives no bytes at all, not an error, so callers must not index
    // the result unchecked.
    static Bytes Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The order of directory entries is unspecified, which does no harm while callers expect no
    // name or just one; comparing several would need a sort first.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.Path()))
            names.push_back(e.path().filename());
        return names;
    }

    fixtures::TempFolder dir_{"picture-file"};
};

// Stored at 4 bits with every pixel on index 2, the last of the three palette entries. It loads as
// pf4bit, so the tests can tell it from the JPEG and the BMP by pixel format alone.
Bytes PalettePng(int width, int height) {
    codectest::PngFixture fixture =
        codectest::MakePngFixture(width, height, PNG_COLOR_TYPE_PALETTE, 4);
    fixture.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    fixture.samples.assign(static_cast<std::size_t>(width * height), 2);
    return codectest::EncodePng(fixture);
}

// One grey component, 8x8, thus 64 pixels. The tests expect it to load as pf24bit, not as a
// palette picture.
Bytes GreyJpeg() {
    codectest::JpegFixture fixture;
    fixture.width = 8;
    fixture.height = 8;
    fixture.components = 1;
    fixture.input = JCS_GRAYSCALE;
    fixture.samples.assign(64, 128);
    return codectest::EncodeJpeg(fixture);
}

// Written by the library's own BMP writer instead of a fixture. It is 3x2, so six pixels, a number
// the limit of 5 below relies on. The bytes are copied out because the stream ends with this
// function.
Bytes EightBitBmp() {
    vcl::TBitmap bitmap;
    bitmap.SetPixelFormat(vcl::pf8bit);
    bitmap.SetSize(3, 2);
    vcl::TMemoryStream stream;
    vcl::WriteBmp(bitmap, stream);
    return {stream.Memory().begin(), stream.Memory().end()};
}

// Keeps the first half, so the leading bytes still identify the format and the failure has to come
// from the decoder, not from detection. The argument is a copy; the caller's bytes stay whole.
Bytes Cut(Bytes bytes) {
    bytes.resize(bytes.size() / 2);
    return bytes;
}

// Each extension contradicts the content or is missing. The three kinds of content load in
// different pixel formats, so a decoder chosen by name could not give the expected one.
TEST_F(PictureFileTest, FormatComesFromTheContentNotTheName) {
    const struct {
        const char* name;
        Bytes content;
        vcl::TPixelFormat format;
    } rows[] = {
        {"palette.bmp", PalettePng(5, 4), vcl::pf4bit},
        {"photo.png", GreyJpeg(), vcl::pf24bit},
        {"scan.jpg", EightBitBmp(), vcl::pf8bit},
        {"no-extension", PalettePng(1, 1), vcl::pf4bit},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        vcl::TBitmap bitmap;
        vcl::LoadPictureFromFile(Put(row.name, row.content), bitmap);
        EXPECT_EQ(bitmap.PixelFormat(), row.format);
        EXPECT_FALSE(bitmap.Empty());
    }
}

TEST_F(PictureFileTest, FailuresNameTheFileOnceKeepTheirKindAndKeepTheBitmap) {
    using Kind = vcl::TFailureKind;
    struct Row {
        const char* name;
        std::optional<Bytes> content;  // nullopt: no such file
        Kind kind;
        const char* reason;
        vcl::TImageLimits limits = {};
    };
    // The limits lie below the pixel counts: 40 * 30 = 1200 against 100, 8 * 8 = 64 against 63 and
    // 3 * 2 = 6 against 5. The last two are exceeded by a single pixel, which pins the edge of the
    // check.
    const Row rows[] = {
        {"missing.png", std::nullopt, Kind::FileSystem, "No such file"},
        {"folder.png", Bytes{}, Kind::FileSystem, "Is a directory"},  // made a folder below
        {"empty.png", Bytes{}, Kind::Truncated, "the file is empty"},
        {"notes.png", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, Kind::Unsupported,
         "not a picture file of a known kind"},
        {"cut.png", Cut(PalettePng(64, 64)), Kind::Truncated,
         "ends before the picture is complete"},
        {"cut.jpg", Cut(GreyJpeg()), Kind::Truncated, "ends before the picture is complete"},
        {"lying.bmp", Cut(EightBitBmp()), Kind::Truncated, "lies past the end of the file"},
        {"large.png", PalettePng(40, 30), Kind::OverLimit, "40x30", vcl::TImageLimits{100}},
        {"large.jpg", GreyJpeg(), Kind::OverLimit, "8x8", vcl::TImageLimits{63}},
        {"large.bmp", EightBitBmp(), Kind::OverLimit, "more than the limit of 5",
         vcl::TImageLimits{5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = (dir_ / row.name).string();
        // The folder is handled first because its row also has content, an empty one, that would
        // make Put() write a file. A row with no content enters neither branch, so nothing exists
        // at its path.
        if (std::string(row.name) == "folder.png") {
            fs::create_directory(path);
        } else if (row.content) {
            path = Put(row.name, *row.content);
        }
        // A 1-bit bitmap of 7x1 matches none of the files in format or width, so a load that
        // touches it before failing shows in the checks after the catch.
        vcl::TBitmap bitmap;
        bitmap.SetPixelFormat(vcl::pf1bit);
        bitmap.SetSize(7, 1);
        try {
            vcl::LoadPictureFromFile(path, bitmap, row.limits);
            ADD_FAILURE() << "accepted";
        } catch (const vcl::EInvalidGraphic& e) {
            const std::string message = e.what();
            // rfind() with position 0 can only match at the very start, so this tests a prefix.
            // The next check searches from position 1 and so finds a second mention if the path
            // was added by two layers.
            EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
            EXPECT_EQ(message.find(path, 1), std::string::npos) << "named twice: " << message;
            EXPECT_NE(message.find(row.reason), std::string::npos) << message;
            EXPECT_EQ(e.Kind(), row.kind) << vcl::FailureKindName(e.Kind()) << ": " << message;
            // Only failures of the file system carry a system error code; for bad or oversized
            // content it must be zero.
            EXPECT_EQ(e.SystemError() != 0, row.kind == Kind::FileSystem) << message;
        }
        EXPECT_EQ(bitmap.PixelFormat(), vcl::pf1bit);
        EXPECT_EQ(bitmap.Width(), 7);
    }
}

TEST_F(PictureFileTest, SavedPicturesLoadBackInTheirFormat) {
    vcl::TBitmap source;
    source.SetPixelFormat(vcl::pf8bit);
    // Two entries with the second one used by a single pixel, set below. Both the index and the
    // colour it stands for are compared after loading, so a palette that was reordered or lost
    // would show.
    source.SetPaletteEntries(std::vector<vcl::TPaletteEntry>{{1, 2, 3, 0}, {200, 100, 50, 0}});
    source.SetSize(5, 3);
    source.ScanLine(1)[2] = 1;
    const struct {
        const char* name;
        TPictureFormat format;
        std::uint8_t magic;
    } rows[] = {{"out.bmp", TPictureFormat::Bmp, 'B'}, {"out.png", TPictureFormat::Png, 0x89}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The 100 bytes of old content make the save replace an existing file instead of creating
        // one.
        const std::string path = Put(row.name, Bytes(100, 'x'));  // replaced whole
        vcl::SavePictureToFile(source, path, row.format);
        // at() throws if the save left an empty file, where plain indexing would read past the
        // end.
        EXPECT_EQ(Contents(path).at(0), row.magic);
        vcl::TBitmap back;
        vcl::LoadPictureFromFile(path, back);
        EXPECT_EQ(back.PixelFormat(), vcl::pf8bit);
        EXPECT_EQ(back.Width(), 5);
        EXPECT_EQ(back.PaletteEntries().at(1), (vcl::TPaletteEntry{200, 100, 50, 0}));
        EXPECT_EQ(back.ScanLine(1)[2], 1);
    }
}

TEST_F(PictureFileTest, FailedSavesLeaveNothingBehind) {
    vcl::TBitmap picture;
    picture.SetPixelFormat(vcl::pf24bit);
    picture.SetSize(2, 2);
    const std::string jpeg = (dir_ / "out.jpg").string();
    try {
        // The pixels are fine here; it is the JPEG format that saving refuses. The folder must
        // then hold neither `out.jpg` nor any file used along the way.
        vcl::SavePictureToFile(picture, jpeg, TPictureFormat::Jpeg);
        ADD_FAILURE() << "accepted";
    } catch (const vcl::EInvalidGraphic& e) {
        EXPECT_EQ(std::string(e.what()).rfind(jpeg + ": ", 0), 0u) << e.what();
    }
    EXPECT_TRUE(Names().empty());

    const std::string old = Put("old.png", PalettePng(2, 2));
    vcl::TBitmap empty;
    try {
        // Now the format is fine and the bitmap has no size. The file that was there before must
        // survive byte for byte, with no second file beside it; the comparison builds the same PNG
        // again, since equal fixtures encode to equal bytes.
        vcl::SavePictureToFile(empty, old, TPictureFormat::Png);
        ADD_FAILURE() << "accepted";
    } catch (const vcl::EInvalidGraphic& e) {
        EXPECT_EQ(std::string(e.what()).rfind(old + ": ", 0), 0u) << e.what();
    }
    EXPECT_EQ(Contents(old), PalettePng(2, 2));
    EXPECT_EQ(Names(), std::vector<std::string>{"old.png"});
}

// Standard input: a pipe, whose size is known only at its end, read whole into memory.
class PipeInputTest : public ::testing::Test {
  protected:
    // If pipe() fails, the fatal check keeps the test body from running; TearDown() still does,
    // and finds both descriptors at -1.
    void SetUp() override { ASSERT_EQ(::pipe(fds_), 0); }
    void TearDown() override {
        for (const int fd : fds_) {
            if (fd >= 0) ::close(fd);
        }
    }
    // Writes `bytes` (less than a pipe holds) and closes the writing end.
    void Send(const Bytes& bytes) {
        // Written in one go before anybody reads: the same thread reads later, so more than the
        // pipe holds would block here for good. Closing this end is what lets the reader see the
        // end of input.
        ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fds_[1]);
        // Marks the end as closed, so that TearDown() does not close a number the system may have
        // given to another file since.
        fds_[1] = -1;
    }
    // The reading end stays the fixture's own; TearDown() closes it after the test.
    int In() const { return fds_[0]; }

    int fds_[2] = {-1, -1};
};

TEST_F(PipeInputTest, APictureIsReadWholeAndDecodedLikeAFile) {
    const Bytes png = PalettePng(5, 4);
    Send(png);
    // The bound of 1 << 20 bytes is far above this small PNG, so it plays no part here. The "-" is
    // the name used for the input in messages.
    vcl::TMemoryStream input = vcl::ReadWholeInput(In(), "-", 1 << 20);
    vcl::TBitmap bitmap;
    const vcl::TPictureReport report = vcl::ReadPicture(input, bitmap);
    EXPECT_EQ(report.Facts.FileBytes, png.size());
    EXPECT_EQ(report.Facts.Format, TPictureFormat::Png);
    EXPECT_EQ(bitmap.Width(), 5);
}

TEST_F(PipeInputTest, MoreThanTheBoundIsRefusedNamingTheInput) {
    // One byte more than the bound of 999 passed below, the smallest excess there can be.
    Send(Bytes(1000, 'x'));
    try {
        vcl::ReadWholeInput(In(), "-", 999);
        ADD_FAILURE() << "accepted";
    } catch (const vcl::EInvalidGraphic& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("-: ", 0), 0u) << message;
        EXPECT_NE(message.find("more than the 999 bytes"), std::string::npos) << message;
    }
}

TEST_F(PictureFileTest, ARegularFileOnTheInputDescriptorIsReadToo) {
    const Bytes jpeg = GreyJpeg();
    const std::string path = Put("in.jpg", jpeg);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Both calls share one descriptor. One byte too few is refused and the exact size is accepted,
    // so the bound is inclusive; and the second call gets the whole file only if the refused one
    // did not leave the read position further on, or reading starts over.
    EXPECT_THROW(vcl::ReadWholeInput(fd, "-", jpeg.size() - 1), vcl::EInvalidGraphic);
    vcl::TMemoryStream input = vcl::ReadWholeInput(fd, "-", jpeg.size());
    ::close(fd);
    // Compared after the descriptor is closed, as the stream holds the bytes in memory and no
    // longer needs the file.
    EXPECT_EQ(Bytes(input.Memory().begin(), input.Memory().end()), jpeg);
}

}  // namespace
