// The description streams: describing a picture costs a few MiB whatever its size, where decoding
// it whole costs the picture, and its palette's use is counted from the rows as they pass.
#include "hgm/picture_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "peak_memory.h"
#include "temp_folder.h"

namespace {

constexpr std::uint64_t kMiB = 1 << 20;
// The decoder's rows and scratch, with room for the sanitizers' bookkeeping.
constexpr std::uint64_t kScratch = 48 * kMiB;
constexpr std::uint64_t kSide = 16384;

// A 16384x16384 8-bit run-length picture of two colours: a run of `run` pixels of index 1 at the
// start of every row, index 0 after it.
std::vector<std::uint8_t> RleBmp(int run) {
    bmptest::BmpFields s;
    s.width = s.height = static_cast<std::int32_t>(kSide);
    s.bitCount = 8;
    s.compression = 1;
    s.table = bmptest::RampTable(2);
    for (std::uint64_t y = 0; y < kSide; ++y) {
        s.pixels.insert(s.pixels.end(), {static_cast<std::uint8_t>(run), 1, 0, 0});
    }
    s.pixels.insert(s.pixels.end(), {0, 1});
    return bmptest::BuildBmp(s);
}

TEST(DescribeFile, AHugePictureCostsAFewMiBAndItsPaletteUseIsCounted) {
    constexpr int kRun = 255;
    const std::vector<std::uint8_t> file = RleBmp(kRun);
    ASSERT_LT(file.size(), 100000u);
    const fixtures::TempFolder dir;
    const std::string path = dir.Write("huge.bmp", std::string(file.begin(), file.end())).string();
    hgm::PictureInfo fromFile;
    hgm::PictureInfo fromBytes;
    const auto growth = fixtures::PeakGrowth([&] {
        fromFile = hgm::DescribeFile(path);
        fromBytes = hgm::DescribeBytes(file, "huge.bmp");
    });
    if (!growth) GTEST_SKIP() << "the peak resident size cannot be reset here";
    // The picture whole would be kSide * kSide bytes, 256 MiB.
    EXPECT_LT(*growth, kScratch) << *growth / kMiB << " MiB";
    for (const hgm::PictureInfo* info : {&fromFile, &fromBytes}) {
        EXPECT_EQ(info->pixelText, "16384x16384 Pixels");
        EXPECT_EQ(info->bitText, "8 BitsPerPixel");
        EXPECT_EQ(info->facts.FileBytes, file.size());
        ASSERT_EQ(info->palette.size(), 2u);
        EXPECT_EQ(info->palette[0].pixels, kSide * (kSide - kRun));
        EXPECT_EQ(info->palette[1].pixels, kSide * kRun);
    }
}

}  // namespace
