// Writes the PNM decoder's seed corpus: every kind in plain and raw form, one- and two-byte
// samples, PAM tuple types, a header with comments, and pictures concatenated in one file. Build
// and run with fuzz/seedgen/make.sh pnm_seeds.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "pnm_fixtures.h"

namespace {

using pnmtest::Bytes;

// Ends the program with status 1 on the first failed write, which lets the loop in main call it
// without checking a result.
void Save(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f)) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

// Returns count values from 0 to maxval. The count has to be width * height * channels of the
// picture it is meant for, as in 5 * 3 * 3 = 45 for p6.ppm.
std::vector<std::uint16_t> Samples(std::size_t count, std::uint32_t maxval) {
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i < count; ++i) {
        // The i / 5 term shifts the phase every five samples. With maxval 1, i = 4 gives 148 % 2 =
        // 0 and i = 5 gives 186 % 2 = 0, so bitmaps are not a plain alternation. At maxval 65535
        // the sum maxval + 1 still fits in 32 bits.
        out.push_back(static_cast<std::uint16_t>((i * 37u + i / 5) % (maxval + 1)));
    }
    return out;
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Appends the parts in order with nothing between them, so any separator has to be passed as a
// part, as the newline after the first picture in concatenated.pnm is.
Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    using pnmtest::Pam;
    using pnmtest::Pnm;
    // The bitmaps are 11 and 9 pixels wide so that a raw row ends partway through its second byte.
    // The comments.pgm text describes a 3x2 picture with comments after the width, directly
    // against the maxval 255, and between the two sample rows.
    const struct {
        const char* name;
        Bytes file;
    } seeds[] = {
        {"p1.pbm", Pnm(1, 11, 3, 1, Samples(33, 1))},
        {"p2.pgm", Pnm(2, 5, 3, 255, Samples(15, 255))},
        {"p2-maxval-1000.pgm", Pnm(2, 4, 2, 1000, Samples(8, 1000))},
        {"p3.ppm", Pnm(3, 4, 2, 15, Samples(24, 15))},
        {"p4.pbm", Pnm(4, 11, 3, 1, Samples(33, 1))},
        {"p5.pgm", Pnm(5, 7, 3, 255, Samples(21, 255))},
        {"p5-16bit.pgm", Pnm(5, 4, 3, 65535, Samples(12, 65535))},
        {"p6.ppm", Pnm(6, 5, 3, 255, Samples(45, 255))},
        {"p6-maxval-1000.ppm", Pnm(6, 3, 2, 1000, Samples(18, 1000))},
        {"p7-blackandwhite.pam", Pam(11, 2, 1, 1, "BLACKANDWHITE", Samples(22, 1))},
        {"p7-grayscale-alpha.pam", Pam(4, 2, 2, 255, "GRAYSCALE_ALPHA", Samples(16, 255))},
        {"p7-rgb-alpha-16bit.pam", Pam(3, 2, 4, 65535, "RGB_ALPHA", Samples(24, 65535))},
        {"p7-cmyk.pam", Pam(3, 2, 4, 255, "CMYK", Samples(24, 255))},
        {"p7-no-tuple-type.pam", Pam(3, 2, 3, 255, "", Samples(18, 255))},
        {"comments.pgm", Text("P2\n# a comment\n3 #w\n2\n#m\n255#x\n1 2 3\n#r\n4 5 6\n")},
        {"concatenated.pnm",
         Joined({Pnm(6, 2, 2, 255, Samples(12, 255)), Text("\n"),
                 Pnm(5, 3, 1, 65535, Samples(3, 65535)),
                 Pam(1, 1, 2, 255, "GRAYSCALE_ALPHA", Samples(2, 255)),
                 Pnm(4, 9, 1, 1, Samples(9, 1)), Pnm(2, 1, 1, 255, Samples(1, 255))})},
    };
    for (const auto& seed : seeds) Save(dir + "/" + seed.name, seed.file);
    return 0;
}
