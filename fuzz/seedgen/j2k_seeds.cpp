// Writes the JPEG 2000 reader's seed corpus: small JP2 files and raw codestreams of each kind
// openjpeg's encoder writes (grey, RGB, alpha, 4 to 16 bits, signed, subsampled sYCC, lossy),
// made with the same encoder calls as the reader's tests. Build and run with
// fuzz/seedgen/make.sh j2k_seeds.
#include <cstdio>
#include <string>
#include <vector>

#include "j2k_fixtures.h"

namespace {

using codectest::J2kFixture;

// Builds a 9x5 picture whose planes hold a repeating ramp. Each component gets its own dx, dy and
// sample list, pushed in component order, so the three lists stay the same length and index c
// means the same plane in each.
J2kFixture Fixture(int components, int bits, bool jp2, OPJ_COLOR_SPACE space,
                   bool halfChroma = false) {
    J2kFixture f;
    f.width = 9;
    f.height = 5;
    f.components = components;
    f.bits = bits;
    f.jp2 = jp2;
    f.colorSpace = space;
    const int top = (1 << bits) - 1;
    for (int c = 0; c < components; ++c) {
        // With halfChroma, components after the first are halved both ways, while component 0
        // keeps full size.
        const int d = halfChroma && c > 0 ? 2 : 1;
        f.dx.push_back(d);
        f.dy.push_back(d);
        std::vector<std::int32_t> samples;
        // The divisions round up so that an odd edge keeps its last column and row: at d = 2, 9x5
        // becomes 5x3, or 15 samples instead of 45.
        const int count = ((f.width + d - 1) / d) * ((f.height + d - 1) / d);
        // The ramp value 0 to 255 is multiplied by top before the division, which stretches it
        // over the full depth. At 4 bits, i = 1 in component 0 gives 37 * 15 / 255 = 2.
        for (int i = 0; i < count; ++i) samples.push_back((i * 37 + c * 71) % 256 * top / 255);
        f.samples.push_back(samples);
    }
    return f;
}

// Moves the unsigned ramp down by half its range, so 8-bit samples 0 to 255 become -128 to 127. It
// needs the bits and samples that Fixture has already filled in.
J2kFixture Signed(J2kFixture f) {
    f.isSigned = true;
    for (auto& samples : f.samples) {
        for (auto& s : samples) s -= 1 << (f.bits - 1);
    }
    return f;
}

J2kFixture Lossy(J2kFixture f) {
    f.lossless = false;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const std::pair<const char*, J2kFixture> seeds[] = {
        {"rgb.jp2", Fixture(3, 8, true, OPJ_CLRSPC_SRGB)},
        {"rgb.j2k", Fixture(3, 8, false, OPJ_CLRSPC_SRGB)},
        {"rgba.jp2", Fixture(4, 8, true, OPJ_CLRSPC_SRGB)},
        {"grey-12.jp2", Fixture(1, 12, true, OPJ_CLRSPC_GRAY)},
        {"grey-alpha-4.j2k", Fixture(2, 4, false, OPJ_CLRSPC_GRAY)},
        {"rgb-16.j2k", Fixture(3, 16, false, OPJ_CLRSPC_SRGB)},
        {"signed-grey.j2k", Signed(Fixture(1, 8, false, OPJ_CLRSPC_GRAY))},
        {"sycc-420.jp2", Fixture(3, 8, true, OPJ_CLRSPC_SYCC, true)},
        {"cmyk.jp2", Fixture(4, 8, true, OPJ_CLRSPC_CMYK)},
        {"rgb-lossy.jp2", Lossy(Fixture(3, 8, true, OPJ_CLRSPC_SRGB))},
    };
    for (const auto& [name, fixture] : seeds) {
        const auto bytes = codectest::EncodeJ2k(fixture);
        const std::string path = dir + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        // The fclose result counts too, because buffered bytes may reach the disk only there and a
        // full disk can show up that late.
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
            std::fclose(f) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
