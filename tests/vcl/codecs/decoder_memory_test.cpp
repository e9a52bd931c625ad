// Tiny files that declare huge pictures cost no more than the picture itself with the bitmap
// sink, and a few MiB with a sink that keeps no rows: the decoders hold rows, not pictures, and
// refuse what their libraries would need gigabytes of scratch for. Peak memory is the growth of
// this process's peak resident size, reset before each case.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "checking_sink.h"
#include "codec_fixtures.h"
#include "peak_memory.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace {

using codectest::Bytes;
using fixtures::Held;
using fixtures::PeakGrowth;

constexpr std::uint64_t kMiB = 1 << 20;
// A few MiB of the decoder's own, with room for the sanitizers' bookkeeping.
constexpr std::uint64_t kScratch = 48 * kMiB;

// 16384x16384 8-bit run-length pictures: one that is all index 0 (an end-of-bitmap code), and one
// with a run in every row.
Bytes RleBmp(bool runPerRow) {
    bmptest::BmpFields s;
    s.width = 16384;
    s.height = 16384;
    s.bitCount = 8;
    s.compression = 1;
    s.table = bmptest::RampTable(2);
    if (runPerRow) {
        for (int y = 0; y < s.height; ++y) s.pixels.insert(s.pixels.end(), {255, 1, 0, 0});
    }
    s.pixels.insert(s.pixels.end(), {0, 1});
    return bmptest::BuildBmp(s);
}

// An arithmetic-coded grey JPEG of 8x8 whose frame claims 16384x16384: the decoder takes the
// missing data as zeros, as the standard says, and decodes the whole picture.
Bytes ArithmeticJpeg() {
    codectest::JpegFixture fixture;
    fixture.width = 8;
    fixture.height = 8;
    fixture.components = 1;
    fixture.input = JCS_GRAYSCALE;
    fixture.arithmetic = true;
    fixture.samples.assign(64, 128);
    Bytes file = codectest::EncodeJpeg(fixture);
    for (std::size_t i = 2; i + 9 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == 0xC9) {
            file[i + 5] = 0x40;
            file[i + 6] = 0;
            file[i + 7] = 0x40;
            file[i + 8] = 0;
            return file;
        }
    }
    ADD_FAILURE() << "no arithmetic frame header";
    return file;
}

void Put32(Bytes& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Chunk(Bytes& out, const char* type, const Bytes& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    Put32(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// A PNG of one row of 268435456 RGBA 16-bit pixels with 2 MB of image data, as much as deflate
// needs for 2 GiB of zeros (the data itself is never reached).
Bytes WidePng() {
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    Put32(header, 268435456);
    Put32(header, 1);
    header.insert(header.end(), {16, 6, 0, 0, 0});
    Chunk(file, "IHDR", header);
    Chunk(file, "IDAT", Bytes(2100000, 0));
    Chunk(file, "IEND", {});
    return file;
}

struct Case {
    const char* name;
    std::function<Bytes()> make;
    std::uint64_t picture;  // bytes of the decoded picture; 0 when the file is refused
};

const Case kCases[] = {
    {"RLE8 all index 0", [] { return RleBmp(false); }, 16384ull * 16384},
    {"RLE8 a run in every row", [] { return RleBmp(true); }, 16384ull * 16384},
    {"arithmetic-coded JPEG", ArithmeticJpeg, 16384ull * 16384 * 3},
    {"PNG row of 268435456 RGBA 16-bit pixels", WidePng, 0},
};

TEST(DecoderMemory, ASinkThatKeepsNoRowsCostsAFewMiB) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Bytes file = c.make();
        EXPECT_LT(file.size(), 2200000u);
        codectest::CheckingSink sink(codectest::RowUse::Unread);
        bool refused = false;
        const auto growth = PeakGrowth([&] {
            vcl::TBytesStream stream(file);
            try {
                vcl::DecodePicture(stream, sink);
            } catch (const vcl::EInvalidGraphic& e) {
                refused = true;
                EXPECT_NE(std::string(e.what()).find("too wide"), std::string::npos) << e.what();
            }
        });
        if (!growth) GTEST_SKIP() << "the peak resident size cannot be reset here";
        EXPECT_EQ(refused, c.picture == 0);
        EXPECT_EQ(sink.Faults(), "");
        EXPECT_LT(*growth, kScratch) << *growth / kMiB << " MiB";
    }
}

TEST(DecoderMemory, TheBitmapSinkHoldsThePictureOnce) {
    for (const Case& c : kCases) {
        if (c.picture == 0) continue;
        SCOPED_TRACE(c.name);
        const Bytes file = c.make();
        const auto growth = PeakGrowth([&] {
            vcl::TBytesStream stream(file);
            vcl::TBitmap bitmap;
            vcl::ReadPicture(stream, bitmap);
            EXPECT_EQ(bitmap.Width(), 16384);
        });
        if (!growth) GTEST_SKIP() << "the peak resident size cannot be reset here";
        EXPECT_LT(*growth, Held(c.picture) + kScratch) << *growth / kMiB << " MiB";
    }
}

}  // namespace
