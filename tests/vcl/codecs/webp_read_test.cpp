// Reading WebP files: lossy and lossless, with and without alpha, at sizes whose rows need padding;
// the ICC profile and the frame count; the first frame of an animation on its canvas; cut files
// and lying headers refused before anything of their size is allocated.
#include <gtest/gtest.h>
#include <webp/decode.h>

#include <cstdint>
#include <string>
#include <vector>

#include "checking_sink.h"
#include "codecs/decoders.h"
#include "reader_harness.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"
#include "webp_fixtures.h"

namespace {

using codectest::CheckingSink;
using codectest::EncodeWebP;
using codectest::WebPBytes;
using codectest::WebPStill;

// Gradients with detail, alpha over its whole range.
WebPStill Still(int width, int height, bool alpha, bool lossless) {
    WebPStill still;
    still.width = width;
    still.height = height;
    still.alpha = alpha;
    still.lossless = lossless;
    const int channels = alpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            still.samples.push_back(static_cast<std::uint8_t>(x * 255 / std::max(width - 1, 1)));
            still.samples.push_back(static_cast<std::uint8_t>(y * 255 / std::max(height - 1, 1)));
            still.samples.push_back(static_cast<std::uint8_t>((x * 31 + y * 17) % 256));
            if (channels == 4)
                still.samples.push_back(static_cast<std::uint8_t>((x + y) * 23 % 256));
        }
    }
    return still;
}

vcl::TPictureReport Decode(const WebPBytes& file, vcl::TBitmap& bitmap,
                           const vcl::TImageLimits& limits = {}) {
    vcl::TBytesStream stream(file);
    return vcl::ReadPicture(stream, bitmap, limits);
}

// The reason a decode gives, or "" when it succeeds; the sink must not have begun.
std::string Refusal(const WebPBytes& file, const vcl::TImageLimits& limits = {},
                    bool mayBegin = false) {
    return codectest::RefusalOf(file, limits, mayBegin);
}

struct StillRow {
    const char* name;
    bool alpha;
    bool lossless;
};
constexpr StillRow kStills[] = {
    {"lossy", false, false},
    {"lossy with alpha", true, false},
    {"lossless", false, true},
    {"lossless with alpha", true, true},
};
struct Size {
    int width;
    int height;
};
// One pixel, rows that need padding (13 * 3 bytes), a single wide row.
constexpr Size kSizes[] = {{1, 1}, {13, 7}, {64, 1}};

TEST(WebPRead, StillPicturesDecodeAsLibwebpDecodesThem) {
    for (const StillRow& row : kStills) {
        for (const Size size : kSizes) {
            SCOPED_TRACE(::testing::Message()
                         << row.name << " " << size.width << "x" << size.height);
            const WebPStill still = Still(size.width, size.height, row.alpha, row.lossless);
            const WebPBytes file = EncodeWebP(still);
            vcl::TBitmap bitmap;
            const vcl::TPictureReport report = Decode(file, bitmap);

            const vcl::TPictureFacts& facts = report.Facts;
            EXPECT_EQ(facts.Format, vcl::TPictureFormat::WebP);
            EXPECT_EQ(facts.Width, size.width);
            EXPECT_EQ(facts.Height, size.height);
            EXPECT_EQ(facts.ColorType,
                      row.alpha ? vcl::TColorType::RgbAlpha : vcl::TColorType::Rgb);
            EXPECT_EQ(facts.BitsPerSample, 8);
            EXPECT_EQ(facts.Alpha, row.alpha);
            EXPECT_EQ(facts.Frames, 1);
            EXPECT_TRUE(facts.IccProfile.empty());
            EXPECT_EQ(facts.FileBytes, file.size());
            EXPECT_TRUE(report.Warnings.empty());
            ASSERT_EQ(bitmap.PixelFormat(), row.alpha ? vcl::pf32bit : vcl::pf24bit);
            ASSERT_EQ(bitmap.Width(), size.width);
            ASSERT_EQ(bitmap.Height(), size.height);

            // The reference: libwebp's simple decoder. Lossless pictures must also give back
            // their samples exactly.
            const int channels = row.alpha ? 4 : 3;
            int w = 0;
            int h = 0;
            std::uint8_t* reference = row.alpha ? WebPDecodeBGRA(file.data(), file.size(), &w, &h)
                                                : WebPDecodeBGR(file.data(), file.size(), &w, &h);
            ASSERT_NE(reference, nullptr);
            for (int y = 0; y < size.height; ++y) {
                const std::uint8_t* ours = bitmap.ScanLine(y);
                for (int i = 0; i < size.width * channels; ++i) {
                    const std::size_t at = static_cast<std::size_t>(y * size.width * channels + i);
                    ASSERT_EQ(ours[i], reference[at]) << "byte " << i << " of row " << y;
                    if (row.lossless) {
                        const int rgbIndex = i % channels < 3 ? 2 - i % channels : 3;
                        const std::size_t source = at - static_cast<std::size_t>(i % channels) +
                                                   static_cast<std::size_t>(rgbIndex);
                        ASSERT_EQ(ours[i], still.samples[source])
                            << "byte " << i << " of row " << y;
                    }
                }
            }
            WebPFree(reference);
        }
    }
}

// Such a sink gets the rows as the incremental decoder finishes them, in several steps through
// a picture of many kilobytes.
TEST(WebPRead, ASinkWithoutRowsOfItsOwnGetsTheSameRows) {
    for (const StillRow& row : kStills) {
        for (const Size size : {Size{13, 7}, Size{640, 480}}) {
            SCOPED_TRACE(::testing::Message()
                         << row.name << " " << size.width << "x" << size.height);
            WebPStill still = Still(size.width, size.height, row.alpha, row.lossless);
            std::uint32_t seed = 1;
            for (std::uint8_t& sample : still.samples) {  // detail no coder can squeeze away
                seed = seed * 1664525u + 1013904223u;
                sample = static_cast<std::uint8_t>(sample ^ (seed >> 28));
            }
            const WebPBytes file = EncodeWebP(still);
            if (size.width > 100) {
                ASSERT_GT(file.size(), std::size_t{4096});
            }
            vcl::TBitmap bitmap;
            Decode(file, bitmap);
            vcl::TBytesStream stream(file);
            CheckingSink sink;
            vcl::DecodePicture(stream, sink);
            ASSERT_TRUE(sink.Ended());
            EXPECT_EQ(sink.Faults(), "");
            for (int y = 0; y < size.height; ++y) {
                const std::uint8_t* expected = bitmap.ScanLine(y);
                ASSERT_EQ(sink.Row(y),
                          std::vector<std::uint8_t>(expected, expected + bitmap.RowBytes()))
                    << "row " << y;
            }
        }
    }
}

TEST(WebPRead, TheIccProfileIsKept) {
    std::vector<std::uint8_t> profile(300);
    for (std::size_t i = 0; i < profile.size(); ++i) profile[i] = static_cast<std::uint8_t>(i * 7);
    const WebPBytes file = codectest::WithIccProfile(EncodeWebP(Still(5, 4, false, true)), profile);
    vcl::TBitmap bitmap;
    EXPECT_EQ(Decode(file, bitmap).Facts.IccProfile, profile);
    EXPECT_EQ(bitmap.Width(), 5);
}

// A canvas of 13x9; the first frame 6x4 at (2, 4), the others elsewhere.
TEST(WebPRead, AnAnimationGivesItsFirstFrameOnTheCanvas) {
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "with alpha" : "opaque");
        const WebPStill first = Still(6, 4, alpha, true);
        const std::vector<codectest::WebPFrame> frames = {
            {first, 2, 4},
            {Still(13, 9, alpha, true), 0, 0},
            {Still(3, 3, alpha, true), 10, 6},
        };
        const WebPBytes file = codectest::EncodeWebPAnimation(13, 9, frames);
        vcl::TBitmap bitmap;
        const vcl::TPictureFacts facts = Decode(file, bitmap).Facts;
        EXPECT_EQ(facts.Frames, 3);
        EXPECT_EQ(facts.Width, 13);
        EXPECT_EQ(facts.Height, 9);
        ASSERT_EQ(bitmap.Width(), 13);
        ASSERT_EQ(bitmap.Height(), 9);
        const int channels = bitmap.PixelFormat() == vcl::pf32bit ? 4 : 3;
        EXPECT_EQ(channels, alpha ? 4 : 3);
        for (int y = 0; y < 9; ++y) {
            const std::uint8_t* row = bitmap.ScanLine(y);
            for (int x = 0; x < 13; ++x) {
                const bool inside = x >= 2 && x < 8 && y >= 4 && y < 8;
                for (int c = 0; c < channels; ++c) {
                    int expected = 0;  // transparent black around the frame
                    if (inside) {
                        const int rgba = c < 3 ? 2 - c : 3;
                        expected = first.samples[static_cast<std::size_t>(
                            ((y - 4) * 6 + (x - 2)) * channels + rgba)];
                    }
                    ASSERT_EQ(row[x * channels + c], expected)
                        << "channel " << c << " of " << x << "," << y;
                }
            }
        }
    }
}

void PutLe32(WebPBytes& file, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A cut file whose RIFF header was mended to match: the chunk inside still claims its length.
TEST(WebPRead, ACutFileWithAMendedHeaderIsRefused) {
    WebPBytes file = EncodeWebP(Still(40, 30, false, false));
    file.resize(file.size() / 2 & ~std::size_t{1});
    const auto riff = static_cast<std::uint32_t>(file.size() - 8);
    PutLe32(file, 4, riff);
    const std::string reason = Refusal(file);
    EXPECT_NE(reason.find("ends before the picture is complete"), std::string::npos) << reason;
}

TEST(WebPRead, LyingHeadersAreRefusedBeforeAnythingOfTheirSize) {
    const WebPBytes small = EncodeWebP(Still(8, 8, false, true));
    struct Row {
        const char* name;
        WebPBytes file;
        vcl::TImageLimits limits;
        const char* reason;
    };
    std::vector<Row> rows;
    {
        WebPBytes file = small;  // a RIFF length of nearly 4 GiB
        PutLe32(file, 4, 0xFFFFFFF0u);
        rows.push_back({"RIFF length", file, {}, "declares 4294967288 bytes but only"});
    }
    {
        // The lossless header's 14-bit sides, raised to 16384x16384 (at 21..24 after "VP8L", its
        // length and the signature byte). The data present cannot refute it (a picture of one
        // colour codes in a few bytes at any size), so the pixel limit must.
        WebPBytes file = small;
        ASSERT_EQ(std::string(file.begin() + 12, file.begin() + 16), "VP8L");
        const std::uint32_t sides = (16383u) | (16383u << 14) | (file[24] & 0xF0u) << 24;
        PutLe32(file, 21, sides);
        rows.push_back({"lossless sides", file, vcl::TImageLimits{1u << 27},
                        "16384x16384 pixels, more than the limit"});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string reason = Refusal(row.file, row.limits);
        EXPECT_NE(reason.find(row.reason), std::string::npos) << reason;
    }
}

}  // namespace

namespace codectest {

// Cut from 12 bytes on (past the RIFF header), the file is one the reader takes for WebP.
std::vector<ReaderCase> WebPReaderCases() {
    std::vector<ReaderCase> rows;
    for (const StillRow& still : kStills) {
        ReaderCase row;
        row.name = std::string("WebP ") + still.name;
        row.make = [still] { return EncodeWebP(Still(40, 30, still.alpha, still.lossless)); };
        row.width = 40;
        row.height = 30;
        row.decoder = vcl::DecodeWebP;
        row.cutReason = "ends before the picture is complete";
        row.reasonFrom = 12;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace codectest
