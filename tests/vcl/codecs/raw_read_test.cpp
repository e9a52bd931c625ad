// Reading camera RAW files through LibRaw, on DNG files the tests build: developed with the
// camera's white balance into sRGB (a grey scene stays grey, a camera that saw red as white makes
// it red), turned as the file's orientation says; TIFF-based RAW files known apart from TIFF
// files; what the readers' leniency table says of RAW files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "case_name.h"
#include "checking_sink.h"
#include "dng_fixtures.h"
#include "leniency_rows.h"
#include "reader_harness.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace {

using codectest::LeniencyRow;
using codectest::Outcome;
using Bytes = std::vector<std::uint8_t>;
using codectest::BuildDng;
using codectest::DngFixture;

// LibRaw takes sensors of 22 photosites a side and more. The left half is dark, the right bright.
DngFixture TwoHalves(int width = 32, int height = 24) {
    DngFixture f;
    f.width = width;
    f.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            f.photosites.push_back(static_cast<std::uint16_t>(x < width / 2 ? 600 : 3000));
        }
    }
    return f;
}

vcl::TPictureReport Decode(const Bytes& file, vcl::TBitmap& bitmap) {
    vcl::TBytesStream stream(file);
    return vcl::ReadPicture(stream, bitmap);
}

// Red, green, blue of the bitmap's pixel (x, y).
std::vector<int> Rgb(const vcl::TBitmap& bitmap, int x, int y) {
    const std::uint8_t* p = bitmap.ScanLine(y) + x * 3;
    return {p[2], p[1], p[0]};
}

TEST(RawRead, ADngIsDevelopedWithTheCamerasWhiteBalance) {
    const Bytes file = BuildDng(TwoHalves());
    vcl::TBitmap bitmap;
    const vcl::TPictureReport report = Decode(file, bitmap);
    const vcl::TPictureFacts& facts = report.Facts;
    EXPECT_EQ(facts.Format, vcl::TPictureFormat::Raw);
    EXPECT_EQ(facts.Width, 32);
    EXPECT_EQ(facts.Height, 24);
    EXPECT_EQ(facts.ColorType, vcl::TColorType::Rgb);
    EXPECT_EQ(facts.BitsPerSample, 12);
    EXPECT_FALSE(facts.Alpha);
    EXPECT_EQ(facts.Frames, 1);
    EXPECT_EQ(facts.FileBytes, file.size());
    EXPECT_TRUE(report.Warnings.empty());
    ASSERT_EQ(bitmap.PixelFormat(), vcl::pf24bit);
    // A grey scene through sRGB primaries stays grey; automatic brightness makes the bright half
    // white.
    const std::vector<int> dark = Rgb(bitmap, 4, 12);
    EXPECT_EQ(dark[0], dark[1]);
    EXPECT_EQ(dark[1], dark[2]);
    EXPECT_GT(dark[0], 40);
    EXPECT_LT(dark[0], 200);
    EXPECT_EQ(Rgb(bitmap, 28, 12), (std::vector<int>{255, 255, 255}));

    // A camera that saw the scene's white with half its red: the scene was red.
    DngFixture warm = TwoHalves();
    warm.neutral[0] = 0.5;
    Decode(BuildDng(warm), bitmap);
    const std::vector<int> red = Rgb(bitmap, 4, 12);
    EXPECT_GT(red[0], dark[0] + 10);
    EXPECT_LT(red[1], dark[1]);
    EXPECT_EQ(red[1], red[2]);

    // A sink without rows of its own gets the same rows.
    Decode(file, bitmap);
    vcl::TBytesStream stream(file);
    codectest::CheckingSink sink;
    vcl::DecodePicture(stream, sink);
    ASSERT_TRUE(sink.Ended());
    EXPECT_EQ(sink.Faults(), "");
    for (int y = 0; y < 24; ++y) {
        EXPECT_EQ(sink.Row(y), Bytes(bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.RowBytes()));
    }
}

TEST(RawRead, TheOrientationTurnsThePicture) {
    DngFixture f = TwoHalves();
    f.orientation = 6;  // the top is on the right: turned a quarter clockwise
    vcl::TBitmap bitmap;
    const vcl::TPictureReport report = Decode(BuildDng(f), bitmap);
    EXPECT_EQ(report.Facts.Width, 24);
    EXPECT_EQ(report.Facts.Height, 32);
    // The stored left (dark) half is now the top.
    EXPECT_LT(Rgb(bitmap, 12, 4)[1], 200);
    EXPECT_EQ(Rgb(bitmap, 12, 28)[1], 255);
}

struct DetectionRow {
    const char* name;
    Bytes head;
    std::optional<vcl::TPictureFormat> format;
};

Bytes Padded(std::string text) {
    Bytes bytes(text.begin(), text.end());
    bytes.resize(64, 0);
    return bytes;
}

// A little-endian TIFF whose first directory, `gap` bytes after the header, has a Make and,
// optionally, sub-directories.
Bytes TiffWithMake(const std::string& make, bool subIfds, std::uint32_t gap = 0) {
    Bytes b = {'I', 'I', 42, 0};
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>((8 + gap) >> (8 * i)));
    b.resize(b.size() + gap, 0);
    b.insert(b.end(), {static_cast<std::uint8_t>(subIfds ? 2 : 1), 0});
    const auto entry = [&b](std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                            std::uint32_t value) {
        for (const std::uint32_t v : {std::uint32_t{tag}, std::uint32_t{type}}) {
            b.push_back(static_cast<std::uint8_t>(v));
            b.push_back(static_cast<std::uint8_t>(v >> 8));
        }
        for (const std::uint32_t v : {count, value}) {
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    };
    const auto at = static_cast<std::uint32_t>(gap + 10 + (subIfds ? 2 : 1) * 12 + 4);
    entry(271, 2, static_cast<std::uint32_t>(make.size() + 1), at);
    if (subIfds) entry(330, 4, 1, 200);
    for (int i = 0; i < 4; ++i) b.push_back(0);
    b.insert(b.end(), make.begin(), make.end());
    b.push_back(0);
    return b;
}

TEST(RawRead, TiffBasedRawFilesAreKnownApartFromTiffFiles) {
    const DetectionRow rows[] = {
        {"DNG", BuildDng(TwoHalves()), vcl::TPictureFormat::Raw},
        {"NEF-like: a camera maker with sub-directories", TiffWithMake("NIKON CORPORATION", true),
         vcl::TPictureFormat::Raw},
        {"a camera maker's plain TIFF", TiffWithMake("NIKON CORPORATION", false),
         vcl::TPictureFormat::Tiff},
        {"a scanner's TIFF with sub-directories", TiffWithMake("Scanner Co", true),
         vcl::TPictureFormat::Tiff},
        // Past the bytes the loader reads first: TIFF, however much of the file is looked at.
        {"NEF-like with its directory past 4 KiB", TiffWithMake("NIKON CORPORATION", true, 5000),
         vcl::TPictureFormat::Tiff},
        {"CR2",
         [] {
             Bytes b = Padded("II*");
             b[3] = 0;
             b[8] = 'C', b[9] = 'R', b[10] = 2;
             return b;
         }(),
         vcl::TPictureFormat::Raw},
        {"RAF", Padded("FUJIFILMCCD-RAW 0201"), vcl::TPictureFormat::Raw},
        {"ORF", Padded("IIRO"), vcl::TPictureFormat::Raw},
    };
    for (const DetectionRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(vcl::DetectPictureFormat(row.head), row.format);
    }
    EXPECT_STREQ(vcl::PictureFormatName(vcl::TPictureFormat::Raw), "RAW");
}

Bytes Appended(Bytes file) {
    for (const char c : std::string("trailing")) file.push_back(static_cast<std::uint8_t>(c));
    return file;
}

std::vector<LeniencyRow> LeniencyRows() {
    const Bytes dng = BuildDng(TwoHalves());
    const Bytes cut(dng.begin(), dng.begin() + static_cast<std::ptrdiff_t>(dng.size() * 3 / 4));
    return {
        {"data ends before the picture is complete", "DNG cut in its photosites", cut,
         Outcome::Refused, "the file ends before the picture is complete", true},
        {"a header beyond the limits", "more pixels than the limit", dng, Outcome::Refused,
         "the RAW header declares 32x24 pixels, more than the limit of 500", true, 500},
        {"what the file form allows", "DNG with bytes after its end", Appended(dng), Outcome::Taken,
         ""},
    };
}

class RawLeniency : public ::testing::TestWithParam<LeniencyRow> {};

TEST_P(RawLeniency, FollowsTheReadersTable) {
    codectest::CheckLeniencyRow(GetParam());
}

INSTANTIATE_TEST_SUITE_P(, RawLeniency, ::testing::ValuesIn(LeniencyRows()),
                         fixtures::CaseNameOfRow());

}  // namespace

namespace codectest {

// A DNG the test writes. LibRaw is slow under the sanitizers: every 61st cut (the file's last
// bytes may be padding no reader needs).
std::vector<ReaderCase> RawReaderCases() {
    ReaderCase row;
    row.name = "RAW DNG";
    row.make = [] { return BuildDng(TwoHalves()); };
    row.width = 32;
    row.height = 24;
    row.cuts = [](std::size_t size) {
        std::vector<std::size_t> cuts;
        for (std::size_t cut = 0; cut + 8 < size; cut += 61) cuts.push_back(cut);
        return cuts;
    };
    return {row};
}

}  // namespace codectest
