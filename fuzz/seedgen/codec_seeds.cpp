// Writes the PNG and JPEG readers' seed corpora: one small file per colour type, depth, interlace
// and colour space, made with libpng's and libjpeg's writers through the tests' fixture code.
// Build and run with fuzz/seedgen/make.sh codec_seeds.
#include <lcms2.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec_fixtures.h"

namespace {

using codectest::Bytes;

// Writes the whole buffer in binary, replacing a file of that name. The directory must exist,
// since fopen does not create it. A failed open or a short write prints the path with the system's
// reason and ends the program with status 1, so later seeds are not written.
void Save(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fclose(f);
}

// liblcms2's built-in sRGB profile, a real one for the readers' profile paths.
Bytes SrgbProfile() {
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    // With a null buffer the call just reports the size needed. The second call fills a buffer of
    // exactly that size, so the profile must stay open until both are done.
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// An animated PNG's control chunk declaring `frames`, inserted just after IHDR (which ends at
// byte 33); the picture itself stays the default image.
Bytes WithAnimationControl(Bytes png, std::uint32_t frames) {
    // The type and data are gathered apart from the length because a PNG chunk's CRC covers those
    // two but not the length. The length of 8 counts the frame and play counts, four bytes each,
    // both big-endian.
    Bytes typed = {'a', 'c', 'T', 'L'};
    for (int i = 3; i >= 0; --i) typed.push_back(static_cast<std::uint8_t>(frames >> (8 * i)));
    typed.insert(typed.end(), {0, 0, 0, 0});  // plays forever
    Bytes chunk = {0, 0, 0, 8};
    chunk.insert(chunk.end(), typed.begin(), typed.end());
    const auto crc =
        static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size())));
    for (int i = 3; i >= 0; --i) chunk.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    // Offset 33 is the 8-byte signature plus IHDR's 4 of length, 4 of type, 13 of data and 4 of
    // CRC. The input must therefore be a complete PNG, and the new chunk lands before IDAT, as the
    // APNG format requires.
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());
    return png;
}

// Fills a fixture with a fixed pattern, so equal arguments give equal samples. Colour type and
// depth must be a pair PNG allows, such as a palette with at most 8 bits.
Bytes Png(int colorType, int depth, bool interlaced, int width, int height,
          const Bytes& profile = {}, bool transparency = false) {
    codectest::PngFixture fixture =
        codectest::MakePngFixture(width, height, colorType, depth, interlaced);
    const int channels = codectest::PngChannels(colorType);
    const unsigned top = (1u << depth) - 1;
    const auto samples = static_cast<unsigned>(width * height * channels);
    for (unsigned i = 0; i < samples; ++i) {
        // The modulus keeps samples within the depth, and palette indices within the palette of
        // top + 1 entries. At 8 bits, sample 7 is 259 + 1 = 260, stored as 4; the i / 5 term
        // shifts the pattern every five samples.
        fixture.samples.push_back(static_cast<std::uint16_t>((i * 37u + i / 5) % (top + 1)));
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        for (unsigned i = 0; i <= top; ++i) {
            fixture.palette.push_back(png_color{static_cast<png_byte>(i * 29),
                                                static_cast<png_byte>(i),
                                                static_cast<png_byte>(255 - i)});
        }
    }
    fixture.iccProfile = profile;
    // Meant for palette pictures: entry 0 is fully transparent, entry 1 about half, and entries
    // beyond the list count as opaque.
    if (transparency) fixture.trns = {0, 128};
    return codectest::EncodePng(fixture);
}

struct JpegExtras {
    bool arithmetic = false;
    // A negative value leaves the fixture's scan list alone, while 0 still builds a script, of 64
    // scans without refinements. The upper limit is 63, the last AC coefficient.
    int refinedCoefficients = -1;  // a scan script of its own: DC, each AC's first bit, this many
                                   // refinements (grey pictures only)
    Bytes profile;
};

Bytes Jpeg(int components, J_COLOR_SPACE input, J_COLOR_SPACE stored, bool adobe, bool progressive,
           const JpegExtras& extras = {}) {
    codectest::JpegFixture fixture;
    fixture.width = 16;
    fixture.height = 12;
    fixture.components = components;
    fixture.input = input;
    fixture.stored = stored;
    fixture.adobeMarker = adobe;
    fixture.progressive = progressive;
    fixture.quality = 75;
    for (int i = 0; i < fixture.width * fixture.height * components; ++i) {
        // The cast wraps modulo 256: sample 20 is 260 + 2 = 262, stored as 6.
        fixture.samples.push_back(static_cast<std::uint8_t>(i * 13 + i / 7));
    }
    fixture.arithmetic = extras.arithmetic;
    fixture.iccProfile = extras.profile;
    if (extras.refinedCoefficients >= 0) {
        // The numbers are component count, component indices, first and last coefficient, then the
        // previous and current low bit positions. DC goes first at full precision, then each AC
        // coefficient without its lowest bit, and last the refinements that add that bit. A
        // refinement must follow its coefficient's first scan. The total is 64 plus the
        // refinements.
        fixture.scans.push_back({1, {0}, 0, 0, 0, 0});
        for (int k = 1; k <= 63; ++k) fixture.scans.push_back({1, {0}, k, k, 0, 1});
        for (int k = 1; k <= extras.refinedCoefficients; ++k) {
            fixture.scans.push_back({1, {0}, k, k, 1, 0});
        }
    }
    return codectest::EncodeJpeg(fixture);
}

// Restart markers at every MCU row, over rows enough for two bands decoded on two threads.
Bytes RestartedJpeg() {
    codectest::JpegFixture fixture;
    fixture.width = 24;
    fixture.height = 300;
    fixture.quality = 75;
    fixture.restartRows = 1;
    // The factor 3 must match the fixture's component count, which is not set here: 24 * 300 * 3
    // gives 21600 samples.
    for (int i = 0; i < fixture.width * fixture.height * 3; ++i) {
        fixture.samples.push_back(static_cast<std::uint8_t>(i * 13 + i / 7));
    }
    return codectest::EncodeJpeg(fixture);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PNG_DIR JPEG_DIR\n", argv[0]);
        return 2;
    }
    const std::string png = argv[1];
    const std::string jpeg = argv[2];
    // The name becomes the file name, so it must be unique or a later seed replaces an earlier
    // one.
    const struct {
        const char* name;
        int colorType;
        int depth;
        bool interlaced;
    } pngs[] = {
        {"palette-1bit", PNG_COLOR_TYPE_PALETTE, 1, false},
        {"palette-2bit", PNG_COLOR_TYPE_PALETTE, 2, false},
        {"palette-4bit-interlaced", PNG_COLOR_TYPE_PALETTE, 4, true},
        {"palette-8bit", PNG_COLOR_TYPE_PALETTE, 8, false},
        {"grey-1bit", PNG_COLOR_TYPE_GRAY, 1, false},
        {"grey-4bit", PNG_COLOR_TYPE_GRAY, 4, false},
        {"grey-8bit", PNG_COLOR_TYPE_GRAY, 8, false},
        {"grey-16bit-interlaced", PNG_COLOR_TYPE_GRAY, 16, true},
        {"grey-alpha-8bit", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
        {"rgb-8bit", PNG_COLOR_TYPE_RGB, 8, false},
        {"rgb-8bit-interlaced", PNG_COLOR_TYPE_RGB, 8, true},
        {"rgb-16bit", PNG_COLOR_TYPE_RGB, 16, false},
        {"rgba-8bit", PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
        {"rgba-16bit", PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
    };
    for (const auto& p : pngs) {
        // A width of 13 leaves rows below 8 bits ending inside a byte: at 1 bit, 13 pixels take
        // two bytes with three bits spare. At 13 by 9, all seven interlace passes hold pixels.
        Save(png + "/" + p.name + ".png", Png(p.colorType, p.depth, p.interlaced, 13, 9));
    }
    const Bytes srgb = SrgbProfile();
    Save(png + "/rgb-8bit-iccp.png", Png(PNG_COLOR_TYPE_RGB, 8, false, 13, 9, srgb));
    Save(png + "/palette-8bit-trns.png", Png(PNG_COLOR_TYPE_PALETTE, 8, false, 13, 9, {}, true));
    Save(png + "/rgb-8bit-animated.png",
         WithAnimationControl(Png(PNG_COLOR_TYPE_RGB, 8, false, 13, 9), 3));
    Save(jpeg + "/grey.jpg", Jpeg(1, JCS_GRAYSCALE, JCS_UNKNOWN, false, false));
    Save(jpeg + "/ycbcr.jpg", Jpeg(3, JCS_RGB, JCS_UNKNOWN, false, false));
    Save(jpeg + "/rgb.jpg", Jpeg(3, JCS_RGB, JCS_RGB, false, false));
    Save(jpeg + "/progressive.jpg", Jpeg(3, JCS_RGB, JCS_UNKNOWN, false, true));
    // This seed and the next differ just in the Adobe marker. YCCK needs it too, because its
    // transform code tells YCCK from CMYK.
    Save(jpeg + "/cmyk-adobe.jpg", Jpeg(4, JCS_CMYK, JCS_CMYK, true, false));
    Save(jpeg + "/cmyk-plain.jpg", Jpeg(4, JCS_CMYK, JCS_CMYK, false, false));
    Save(jpeg + "/ycck.jpg", Jpeg(4, JCS_CMYK, JCS_YCCK, true, false));
    JpegExtras arithmetic;
    arithmetic.arithmetic = true;
    Save(jpeg + "/arithmetic.jpg", Jpeg(3, JCS_RGB, JCS_UNKNOWN, false, false, arithmetic));
    Save(jpeg + "/arithmetic-progressive.jpg",
         Jpeg(3, JCS_RGB, JCS_UNKNOWN, false, true, arithmetic));
    Save(jpeg + "/restart-markers.jpg", RestartedJpeg());
    JpegExtras profiled;
    profiled.profile = srgb;
    Save(jpeg + "/rgb-icc.jpg", Jpeg(3, JCS_RGB, JCS_UNKNOWN, false, false, profiled));
    JpegExtras manyScans;
    manyScans.refinedCoefficients = 36;  // 100 scans, the most the reader takes
    // The picture is progressive because the script splits the coefficients over scans, and has
    // one component because the script names index 0 alone. Coefficients 37 to 63 stay without
    // their lowest bit.
    Save(jpeg + "/grey-100-scans.jpg", Jpeg(1, JCS_GRAYSCALE, JCS_UNKNOWN, false, true, manyScans));
    return 0;
}
