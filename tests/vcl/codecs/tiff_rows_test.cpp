// The TIFF row converter's direct path for 8-bit samples in pixel order against its general
// path: the same samples, given once interleaved and once as a plane per channel (which the
// direct path declines), must give the same bitmap row byte for byte.
#include "codecs/tiff_rows.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "case_name.h"

namespace {

using vcl::TiffRowConverter;
using vcl::TiffRowFormat;
using vcl::TiffSampleRow;
using vcl::TiffSamples;

struct DirectCase {
    const char* name;
    TiffSamples samples;
    int colourChannels;
    int samplesPerPixel;  // in the file; more than the channels read when one is unused
    // Index of the alpha sample within a pixel, or -1 for none. It also decides the output: 0 or
    // more gives a 32-bit row, -1 a 24-bit one.
    int alphaChannel;
    bool associated;
    bool minIsWhite;
};

const DirectCase kCases[] = {
    {"grey", TiffSamples::Grey, 1, 1, -1, false, false},
    {"grey, 0 is white", TiffSamples::Grey, 1, 1, -1, false, true},
    {"grey and alpha", TiffSamples::Grey, 1, 2, 1, false, false},
    {"RGB", TiffSamples::Rgb, 3, 3, -1, false, false},
    {"RGB and an unused sample", TiffSamples::Rgb, 3, 4, -1, false, false},
    {"RGBA", TiffSamples::Rgb, 3, 4, 3, false, false},
    {"RGBA, associated alpha", TiffSamples::Rgb, 3, 4, 3, true, false},
    {"CMYK", TiffSamples::Cmyk, 4, 4, -1, false, false},
};

class TiffRowsDirect : public ::testing::TestWithParam<DirectCase> {};

// One converter serves both layouts, so the only thing that differs between the two calls is how
// the samples lie in memory.
TEST_P(TiffRowsDirect, GivesTheGeneralPathsRow) {
    const DirectCase& c = GetParam();
    TiffRowFormat format;
    format.samples = c.samples;
    format.bits = 8;
    format.colourChannels = c.colourChannels;
    format.alphaChannel = c.alphaChannel;
    format.associatedAlpha = c.associated;
    format.minIsWhite = c.minIsWhite;
    format.output = c.alphaChannel >= 0 ? vcl::pf32bit : vcl::pf24bit;
    const TiffRowConverter converter(format);
    const int outBytes = c.alphaChannel >= 0 ? 4 : 3;
    // Channels handed to the converter, which can be fewer than the samples in a pixel: RGB with
    // an unused sample reads 3 of 4.
    const int read = c.colourChannels + (c.alphaChannel >= 0 ? 1 : 0);
    for (const int width : {1, 2, 7, 300}) {
        SCOPED_TRACE(width);
        const auto pixels = static_cast<std::size_t>(width);
        const auto spp = static_cast<std::size_t>(c.samplesPerPixel);
        std::vector<std::uint8_t> interleaved(pixels * spp);
        // A fixed seed gives the same samples on each run, so a failure can be repeated.
        std::uint32_t seed = 7;
        for (std::uint8_t& s : interleaved) {
            seed = seed * 1664525u + 1013904223u;
            s = static_cast<std::uint8_t>(seed >> 24);
        }
        // Puts both ends of the sample range in the row. With a single grey pixel both writes hit
        // the same byte, and 255 stays.
        interleaved[0] = 0;
        interleaved.back() = 255;
        // Sized once and never grown, and each plane is filled before its pointer is taken, so the
        // pointers in planar stay valid through Convert.
        std::vector<std::vector<std::uint8_t>> planes(static_cast<std::size_t>(read));
        TiffSampleRow direct;
        TiffSampleRow planar;
        direct.stride = c.samplesPerPixel;
        for (int ch = 0; ch < read; ++ch) {
            // Colour channels keep their own index and alpha comes after them: for RGBA, ch 3
            // takes sample 3.
            const int sample = ch < c.colourChannels ? ch : c.alphaChannel;
            auto& plane = planes[static_cast<std::size_t>(ch)];
            for (std::size_t x = 0; x < pixels; ++x) {
                plane.push_back(interleaved[x * spp + static_cast<std::size_t>(sample)]);
            }
            // All channels share one base pointer and differ only in their first sample: blue of
            // RGB pixel 2 is at 2 * 3 + 2 = 8.
            direct.data[static_cast<std::size_t>(ch)] = interleaved.data();
            direct.first[static_cast<std::size_t>(ch)] = sample;
            planar.data[static_cast<std::size_t>(ch)] = plane.data();
        }
        // From pixel 3 on, after bytes that must stay as they were.
        const std::size_t rowBytes = (pixels + 3) * static_cast<std::size_t>(outBytes);
        // Both rows start with the same fill, so a leading byte changed by only one path shows as
        // a difference. Width 7 with alpha gives 40 bytes, the first 12 of them before pixel 3.
        std::vector<std::uint8_t> fromDirect(rowBytes, 0xA5);
        std::vector<std::uint8_t> fromPlanes(rowBytes, 0xA5);
        converter.Convert(direct, width, fromDirect.data(), 3);
        converter.Convert(planar, width, fromPlanes.data(), 3);
        EXPECT_EQ(fromDirect, fromPlanes);
    }
}

INSTANTIATE_TEST_SUITE_P(TiffRows, TiffRowsDirect, ::testing::ValuesIn(kCases),
                         fixtures::CaseNameOfRow());

}  // namespace
