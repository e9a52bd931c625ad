// Animated PNG files are PNG files: they are known as PNG, and both PNG paths give their default
// picture (the IDAT data, whether the animation shows it as its first frame or not) with the
// frame count of the animation control chunk; the frames' own chunks (fcTL, fdAT) change nothing.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "case_name.h"
#include "codec_fixtures.h"
#include "vcl/bitmap.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace {

using codectest::Bytes;

void Put32(Bytes& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes Chunk(const char* type, const Bytes& data) {
    Bytes chunk;
    Put32(chunk, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    chunk.insert(chunk.end(), typed.begin(), typed.end());
    Put32(chunk,
          static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
    return chunk;
}

// The chunks of a PNG file after its signature, as (type, data).
std::vector<std::pair<std::string, Bytes>> Chunks(const Bytes& png) {
    std::vector<std::pair<std::string, Bytes>> chunks;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t size = (std::uint32_t{png[at]} << 24) |
                                   (std::uint32_t{png[at + 1]} << 16) |
                                   (std::uint32_t{png[at + 2]} << 8) | png[at + 3];
        chunks.emplace_back(std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                        png.begin() + static_cast<std::ptrdiff_t>(at + 8)),
                            Bytes(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                  png.begin() + static_cast<std::ptrdiff_t>(at + 8 + size)));
        at += 12 + size;
    }
    return chunks;
}

Bytes FrameControl(std::uint32_t sequence, int width, int height) {
    Bytes data;
    Put32(data, sequence);
    Put32(data, static_cast<std::uint32_t>(width));
    Put32(data, static_cast<std::uint32_t>(height));
    Put32(data, 0);                                // x offset
    Put32(data, 0);                                // y offset
    data.insert(data.end(), {0, 1, 0, 10, 0, 0});  // 1/10 s, no disposal, source blending
    return Chunk("fcTL", data);
}

codectest::PngFixture Picture(int colorType, int bitDepth, bool interlaced, int shade) {
    codectest::PngFixture f = codectest::MakePngFixture(7, 5, colorType, bitDepth, interlaced);
    const int top = (1 << bitDepth) - 1;
    const int channels = codectest::PngChannels(colorType);
    for (int i = 0; i < 7 * 5 * channels; ++i)
        f.samples.push_back(static_cast<std::uint16_t>((i * 29 + shade) % 256 * top / 255));
    return f;
}

// The file of `first` with an animation of `others` after its picture; `defaultShown` makes the
// default picture the animation's first frame (an fcTL before its IDAT).
Bytes Animated(const codectest::PngFixture& first, const std::vector<codectest::PngFixture>& others,
               bool defaultShown) {
    const Bytes plain = codectest::EncodePng(first);
    Bytes out(plain.begin(), plain.begin() + 8);
    std::uint32_t sequence = 0;  // of fcTL and fdAT chunks together
    bool controlled = false;
    const auto frames = static_cast<std::uint32_t>(others.size() + (defaultShown ? 1 : 0));
    const auto append = [&out](const Bytes& chunk) {
        out.insert(out.end(), chunk.begin(), chunk.end());
    };
    for (const auto& [type, data] : Chunks(plain)) {
        if (type == "IDAT" && !controlled) {
            controlled = true;
            Bytes control;
            Put32(control, frames);
            Put32(control, 0);  // loop forever
            append(Chunk("acTL", control));
            if (defaultShown) append(FrameControl(sequence++, first.width, first.height));
        }
        if (type == "IEND") {
            for (const codectest::PngFixture& other : others) {
                append(FrameControl(sequence++, other.width, other.height));
                for (const auto& [otherType, otherData] : Chunks(codectest::EncodePng(other))) {
                    if (otherType != "IDAT") continue;
                    Bytes fdat;
                    Put32(fdat, sequence++);
                    fdat.insert(fdat.end(), otherData.begin(), otherData.end());
                    append(Chunk("fdAT", fdat));
                }
            }
        }
        append(Chunk(type.c_str(), data));
    }
    return out;
}

struct ApngRow {
    const char* name;
    int colorType;
    int bitDepth;
    bool interlaced;
    bool defaultShown;
};

// 8-bit RGB takes the fast path; interlaced and 16-bit pictures take libpng's.
const ApngRow kRows[] = {
    {"rgb, default picture shown", PNG_COLOR_TYPE_RGB, 8, false, true},
    {"rgb, default picture not shown", PNG_COLOR_TYPE_RGB, 8, false, false},
    {"rgba interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, true},
    {"rgb 16-bit, default picture not shown", PNG_COLOR_TYPE_RGB, 16, false, false},
};

class Apng : public ::testing::TestWithParam<ApngRow> {};

TEST_P(Apng, GivesItsDefaultPictureAsAPng) {
    const ApngRow& row = GetParam();
    const codectest::PngFixture first = Picture(row.colorType, row.bitDepth, row.interlaced, 0);
    const Bytes file = Animated(first,
                                {Picture(row.colorType, row.bitDepth, row.interlaced, 90),
                                 Picture(row.colorType, row.bitDepth, row.interlaced, 170)},
                                row.defaultShown);
    EXPECT_EQ(vcl::DetectPictureFormat(file), vcl::TPictureFormat::Png);

    vcl::TBitmap animated;
    vcl::TBytesStream stream(file);
    const vcl::TPictureReport report = vcl::ReadPicture(stream, animated);
    EXPECT_EQ(report.Facts.Format, vcl::TPictureFormat::Png);
    EXPECT_EQ(report.Facts.Frames, row.defaultShown ? 3 : 2);
    EXPECT_TRUE(report.Warnings.empty()) << report.Warnings.front();

    // The same picture as the still PNG of the default picture alone.
    const Bytes still = codectest::EncodePng(first);
    vcl::TBitmap alone;
    vcl::TBytesStream stillStream(still);
    vcl::ReadPicture(stillStream, alone);
    ASSERT_EQ(animated.PixelFormat(), alone.PixelFormat());
    ASSERT_EQ(animated.Width(), 7);
    ASSERT_EQ(animated.Height(), 5);
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(Bytes(animated.ScanLine(y), animated.ScanLine(y) + animated.RowBytes()),
                  Bytes(alone.ScanLine(y), alone.ScanLine(y) + alone.RowBytes()))
            << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(, Apng, ::testing::ValuesIn(kRows), fixtures::CaseNameOfRow());

}  // namespace
