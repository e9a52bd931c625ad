// Writes the JPEG XL reader's seed corpus: one small file per kind libjxl's encoder writes (grey
// and RGB, alpha, 8 and 16 bits, lossless and lossy, turned, animated), made with the same
// encoder calls as the reader's tests. Build and run with fuzz/seedgen/make.sh jxl_seeds.
#include <cstdio>
#include <string>
#include <vector>

#include "jxl_fixtures.h"

namespace {

using codectest::JxlFixture;

JxlFixture Fixture(int colorChannels, bool alpha, int bits, bool lossless, int frames = 1) {
    JxlFixture f;
    f.width = 7;
    f.height = 5;
    f.colorChannels = colorChannels;
    f.alpha = alpha;
    f.bits = bits;
    f.lossless = lossless;
    const int channels = colorChannels + (alpha ? 1 : 0);
    for (int frame = 0; frame < frames; ++frame) {
        std::vector<std::uint16_t> samples;
        for (int i = 0; i < f.width * f.height * channels; ++i) {
            const int v = (i * 37 + frame * 90) % 256;
            samples.push_back(static_cast<std::uint16_t>(bits == 8 ? v : v * 257));
        }
        f.frames.push_back(samples);
    }
    return f;
}

JxlFixture Turned(JxlFixture f) {
    f.orientation = JXL_ORIENT_ROTATE_90_CW;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const std::pair<const char*, JxlFixture> seeds[] = {
        {"rgb-lossless.jxl", Fixture(3, false, 8, true)},
        {"rgba-lossless.jxl", Fixture(3, true, 8, true)},
        {"grey-16-lossless.jxl", Fixture(1, false, 16, true)},
        {"grey-alpha-lossless.jxl", Fixture(1, true, 8, true)},
        {"rgb-lossy.jxl", Fixture(3, false, 8, false)},
        {"rgba-lossy.jxl", Fixture(3, true, 8, false)},
        {"rgb-16-turned.jxl", Turned(Fixture(3, false, 16, true))},
        {"animated.jxl", Fixture(3, true, 8, true, 3)},
    };
    for (const auto& [name, fixture] : seeds) {
        const auto bytes = codectest::EncodeJxl(fixture);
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
