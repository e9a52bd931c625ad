// Every decoder keeps the sink's rules (Begin, each row once, End), writes into the sink's own
// rows when it offers them (no second copy of the picture), and gives the same picture whether it
// does or not, whatever the sink's memory held before.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "checking_sink.h"
#include "codec_fixtures.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace {

using codectest::Bytes;

// Builds a picture 5 pixels wide. The sign of height reaches the header unchanged, so -3 means
// three rows stored top-down. With compression set, the caller's rle bytes replace the generated
// pattern.
Bytes Bmp(std::uint16_t bits, int height, std::uint32_t compression = 0,
          std::vector<std::uint8_t> rle = {}) {
    bmptest::BmpFields s;
    s.width = 5;
    s.height = height;
    s.bitCount = bits;
    s.compression = compression;
    const int rows = height < 0 ? -height : height;
    // BMP rows are padded to a multiple of four bytes: at 24 bits, (120 + 31) / 32 * 4 gives 16
    // bytes for 15 bytes of pixels.
    s.pixels.resize(static_cast<std::size_t>((5 * bits + 31) / 32 * 4 * rows));
    for (std::size_t i = 0; i < s.pixels.size(); ++i)
        s.pixels[i] = static_cast<std::uint8_t>(i * 7);
    if (bits <= 8) s.table = bmptest::RampTable(1 << bits);
    if (compression != 0) s.pixels = std::move(rle);
    return bmptest::BuildBmp(s);
}

// Samples are reduced modulo top + 1 to fit the depth: at 2 bits the first two are 5 % 4 = 1 and
// 42 % 4 = 2. In a palette picture this also makes each sample a valid index into the palette
// filled below.
Bytes Png(int colorType, int bitDepth, bool interlaced) {
    codectest::PngFixture fixture =
        codectest::MakePngFixture(11, 9, colorType, bitDepth, interlaced);
    const int channels = codectest::PngChannels(colorType);
    const unsigned top = (1u << bitDepth) - 1;
    for (int i = 0; i < 11 * 9 * channels; ++i) {
        fixture.samples.push_back(
            static_cast<std::uint16_t>((static_cast<unsigned>(i) * 37u + 5) % (top + 1)));
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        for (unsigned i = 0; i <= top; ++i) {
            fixture.palette.push_back(
                {static_cast<png_byte>(i), 0, static_cast<png_byte>(255 - i)});
        }
    }
    return codectest::EncodePng(fixture);
}

// components must agree with the input colour space. Neither 13 nor 10 is a multiple of 8, so the
// right and bottom blocks are only partly covered by the picture.
Bytes Jpeg(int components, J_COLOR_SPACE input, bool progressive) {
    codectest::JpegFixture fixture;
    fixture.width = 13;
    fixture.height = 10;
    fixture.components = components;
    fixture.input = input;
    fixture.progressive = progressive;
    for (int i = 0; i < 13 * 10 * components; ++i) {
        fixture.samples.push_back(static_cast<std::uint8_t>(i * 11));
    }
    return codectest::EncodeJpeg(fixture);
}

struct File {
    const char* name;
    Bytes bytes;
};

// Both tests run over this whole list, so a file added here must decode when complete and must be
// refused when its last three bytes are missing.
std::vector<File> Files() {
    return {
        {"BMP 24-bit bottom-up", Bmp(24, 4)},
        {"BMP 1-bit top-down", Bmp(1, -3)},
        {"BMP 16-bit", Bmp(16, 2)},
        {"BMP RLE8 with a delta and an early end", Bmp(8, 4, 1, {2, 3, 0, 2, 1, 1, 5, 7, 0, 1})},
        {"BMP RLE4", Bmp(4, 2, 2, {5, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 1})},
        {"PNG palette 2-bit", Png(PNG_COLOR_TYPE_PALETTE, 2, false)},
        {"PNG palette 1-bit interlaced", Png(PNG_COLOR_TYPE_PALETTE, 1, true)},
        {"PNG grey 16-bit", Png(PNG_COLOR_TYPE_GRAY, 16, false)},
        {"PNG RGBA interlaced", Png(PNG_COLOR_TYPE_RGB_ALPHA, 8, true)},
        {"JPEG grey", Jpeg(1, JCS_GRAYSCALE, false)},
        {"JPEG colour progressive", Jpeg(3, JCS_RGB, true)},
        {"JPEG CMYK", Jpeg(4, JCS_CMYK, false)},
    };
}

TEST(PictureSink, DecodersKeepTheRulesAndFillTheSinksOwnRows) {
    for (const File& file : Files()) {
        SCOPED_TRACE(file.name);
        vcl::TBitmap bitmap;
        {
            vcl::TBytesStream stream(file.bytes);
            vcl::ReadPicture(stream, bitmap);
        }
        codectest::CheckingSink inPlace(codectest::RowUse::Offered);
        codectest::CheckingSink copied(codectest::RowUse::Kept);
        codectest::CheckingSink nothingKept(codectest::RowUse::Read);
        for (vcl::TPictureSink* sink :
             std::initializer_list<vcl::TPictureSink*>{&inPlace, &copied, &nothingKept}) {
            vcl::TBytesStream stream(file.bytes);
            vcl::DecodePicture(stream, *sink);
        }
        for (const codectest::CheckingSink* sink :
             std::initializer_list<const codectest::CheckingSink*>{&inPlace, &copied,
                                                                   &nothingKept}) {
            EXPECT_EQ(sink->Faults(), "");
            EXPECT_TRUE(sink->Ended());
            EXPECT_EQ(sink->RowCount(), bitmap.Height());
        }
        EXPECT_EQ(inPlace.RowsInPlace(), bitmap.Height()) << "rows were copied";
        EXPECT_EQ(copied.RowsInPlace(), 0);
        EXPECT_EQ(inPlace.Pixels(), copied.Pixels());
        // This sink is compared by its sum; the copied sink, just matched against the in-place
        // one, supplies the expected value.
        EXPECT_EQ(nothingKept.Sum(), copied.Sum());
        // The bitmap sink gives the same rows.
        ASSERT_EQ(inPlace.Layout().RowBytes(), bitmap.RowBytes());
        // The RowBytes assertion has to stay ahead of this loop, since it keeps memcmp within both
        // rows.
        for (int y = 0; y < bitmap.Height(); ++y) {
            EXPECT_EQ(std::memcmp(inPlace.RowData(y), bitmap.ScanLine(y), bitmap.RowBytes()), 0)
                << "row " << y;
        }
    }
}

TEST(PictureSink, ARefusedFileEndsNoPicture) {
    for (const File& file : Files()) {
        SCOPED_TRACE(file.name);
        // In a PNG the cut falls inside the checksum of IEND, after all the picture data, and in a
        // JPEG it takes the end marker. Refusal is required even where every row could already
        // have been delivered.
        const Bytes cut(file.bytes.begin(), file.bytes.end() - 3);
        codectest::CheckingSink sink;
        vcl::TBytesStream stream(cut);
        EXPECT_THROW(vcl::DecodePicture(stream, sink), vcl::EInvalidGraphic);
        // A missing End is how a sink tells an abandoned picture from a finished one; stopping
        // early is not itself a fault.
        EXPECT_FALSE(sink.Ended());
        EXPECT_EQ(sink.Faults(), "");
    }
}

}  // namespace
