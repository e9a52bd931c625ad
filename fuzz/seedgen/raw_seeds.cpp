// Writes the camera RAW reader's seed corpus: small DNG files (the only RAW form the tests can
// make) of several sizes, levels, white balances and orientations, built with the same builder
// as the reader's tests. Build and run with fuzz/seedgen/make.sh raw_seeds.
#include <cstdio>
#include <string>
#include <vector>

#include "dng_fixtures.h"

namespace {

using codectest::DngFixture;

DngFixture Dng(int width, int height, int whiteLevel, double red, int orientation) {
    DngFixture f;
    f.width = width;
    f.height = height;
    f.whiteLevel = whiteLevel;
    f.neutral[0] = red;
    f.orientation = orientation;
    for (int i = 0; i < width * height; ++i) {
        f.photosites.push_back(static_cast<std::uint16_t>((i * 37) % (whiteLevel + 1)));
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const std::pair<const char*, DngFixture> seeds[] = {
        {"dng-12bit.dng", Dng(24, 22, 4095, 1.0, 1)},
        {"dng-14bit-warm.dng", Dng(26, 24, 16383, 0.5, 1)},
        {"dng-16bit-turned.dng", Dng(22, 30, 65535, 0.8, 6)},
    };
    for (const auto& [name, fixture] : seeds) {
        const auto bytes = codectest::BuildDng(fixture);
        const std::string path = dir + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
            std::fclose(f) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
