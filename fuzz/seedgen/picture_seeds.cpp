// Writes the WebP, GIF and HEIF readers' seed corpora: one small file per variant each reader
// knows (lossy/lossless/alpha/ICC/animated WebP; palette sizes, interlacing, offsets, local
// tables, transparency and animation in GIF; HEVC and AV1 of 8 and more bits, alpha, ICC and
// several pictures in HEIF), made with each library's own encoder through the tests' fixtures.
// Build and run with fuzz/seedgen/make.sh picture_seeds.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gif_fixtures.h"
#include "heif_fixtures.h"
#include "webp_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes one seed or ends the whole program with status 1, so main needs no error checks of its
// own. Files saved before the failure stay on disk. The directory must already exist, since fopen
// does not create it.
void Save(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
        std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

// Fills width * height * 3 samples, or * 4 with alpha, from one running ramp, so the alpha values
// vary as the colours do instead of being constant.
codectest::WebPStill Still(int width, int height, bool alpha, bool lossless) {
    codectest::WebPStill still;
    still.width = width;
    still.height = height;
    still.alpha = alpha;
    still.lossless = lossless;
    const auto count = static_cast<unsigned>(width * height * (alpha ? 4 : 3));
    for (unsigned i = 0; i < count; ++i) {
        // The cast keeps the low eight bits: i = 9 gives 261 + 1 = 262, stored as 6. The i / 7
        // term shifts the ramp slowly, so it does not simply repeat after 256 samples.
        still.samples.push_back(static_cast<std::uint8_t>(i * 29u + i / 7u));
    }
    return still;
}

// Makes a frame of palette indices placed at left, top on the canvas. The colors argument must not
// be zero, as it is the divisor that limits the indices to 0 to colors - 1; the frame gets no
// palette here, so a caller wanting a local one sets it afterwards.
codectest::GifFrame Frame(int left, int top, int width, int height, int colors,
                          bool interlaced = false) {
    codectest::GifFrame frame;
    frame.left = left;
    frame.top = top;
    frame.width = width;
    frame.height = height;
    frame.interlaced = interlaced;
    const auto count = static_cast<unsigned>(width * height);
    for (unsigned i = 0; i < count; ++i) {
        frame.indices.push_back(
            static_cast<std::uint8_t>((i * 5u + i / 3u) % static_cast<unsigned>(colors)));
    }
    return frame;
}

// Wraps frames in a 13x9 canvas with a global palette made by GifRamp. Background index 1 needs at
// least two palette entries, which the smallest call, with 2 colours, still meets.
codectest::GifFixture Gif(int colors, std::vector<codectest::GifFrame> frames) {
    codectest::GifFixture fixture;
    fixture.width = 13;
    fixture.height = 9;
    fixture.background = 1;
    fixture.palette = codectest::GifRamp(colors);
    fixture.frames = std::move(frames);
    return fixture;
}

// Shares its name with the fixture type, so inside this namespace the plain name means this
// function and the type has to be written with codectest:: in front.
codectest::HeifPicture HeifPicture(int width, int height, int bits, bool alpha) {
    codectest::HeifPicture picture;
    picture.width = width;
    picture.height = height;
    picture.bits = bits;
    picture.alpha = alpha;
    const auto count = static_cast<unsigned>(width * height * (alpha ? 4 : 3));
    const unsigned top = (1u << static_cast<unsigned>(bits)) - 1;
    for (unsigned i = 0; i < count; ++i) {
        // The modulus is 2 to the power of bits, so samples use the full depth and stay inside it:
        // at 10 bits, i = 11 gives (1067 + 2) % 1024 = 45.
        picture.samples.push_back(static_cast<std::uint16_t>((i * 97u + i / 5u) % (top + 1)));
    }
    return picture;
}

// Bundles pictures that share one compression and one lossless setting. The quality of 50 is set
// in both cases, and an ICC profile is left for the caller to add.
codectest::HeifFixture Heif(heif_compression_format compression, bool lossless,
                            std::vector<codectest::HeifPicture> pictures) {
    codectest::HeifFixture fixture;
    fixture.compression = compression;
    fixture.lossless = lossless;
    fixture.quality = 50;
    fixture.pictures = std::move(pictures);
    return fixture;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s WEBP_DIR GIF_DIR HEIF_DIR\n", argv[0]);
        return 2;
    }
    const std::string webp = argv[1];
    const std::string gif = argv[2];
    const std::string heif = argv[3];
    // Filler of 64 equal bytes rather than a real profile. The WebP and the HEIF seed with a
    // profile both use it.
    const std::vector<std::uint8_t> icc(64, 7);

    // The odd 13x7 size matters for the lossy files: WebP halves chroma both ways there, so the
    // chroma planes round up to 7x4.
    Save(webp + "/lossy.webp", codectest::EncodeWebP(Still(13, 7, false, false)));
    Save(webp + "/lossy-alpha.webp", codectest::EncodeWebP(Still(13, 7, true, false)));
    Save(webp + "/lossless.webp", codectest::EncodeWebP(Still(13, 7, false, true)));
    Save(webp + "/lossless-alpha.webp", codectest::EncodeWebP(Still(13, 7, true, true)));
    Save(webp + "/icc.webp",
         codectest::WithIccProfile(codectest::EncodeWebP(Still(4, 4, false, true)), icc));
    // The numbers after each still are its offset on the 13x9 canvas. They are even because WebP
    // stores frame offsets halved, and the last frame, 3x3 at 10, 6, ends exactly in the canvas
    // corner.
    Save(webp + "/animated.webp",
         codectest::EncodeWebPAnimation(13, 9,
                                        {{Still(6, 4, true, true), 2, 4},
                                         {Still(13, 9, true, false), 0, 0},
                                         {Still(3, 3, true, true), 10, 6}}));

    Save(gif + "/global-2.gif", codectest::EncodeGif(Gif(2, {Frame(0, 0, 13, 9, 2)})));
    Save(gif + "/global-16-interlaced.gif",
         codectest::EncodeGif(Gif(16, {Frame(0, 0, 13, 9, 16, true)})));
    Save(gif + "/global-256.gif", codectest::EncodeGif(Gif(256, {Frame(0, 0, 13, 9, 256)})));
    {
        // The 7x5 frame at 3, 2 ends at 10, 7 and so leaves a border of the canvas uncovered. Its
        // indices stay below 4 to fit the four-entry local palette set next, and the transparent
        // index 2 does occur among them.
        auto fixture = Gif(16, {Frame(3, 2, 7, 5, 4)});
        fixture.frames[0].palette = codectest::GifRamp(4, 50);
        fixture.frames[0].transparent = 2;
        Save(gif + "/offset-local-transparent.gif", codectest::EncodeGif(fixture));
    }
    {
        // The second frame is interlaced but only 4 rows high, so the pass that starts at row 4
        // has no rows: the stored order is 0, 2, 1, 3.
        auto fixture =
            Gif(8, {Frame(0, 0, 13, 9, 8), Frame(2, 2, 4, 4, 8, true), Frame(5, 1, 3, 6, 8)});
        fixture.frames[2].palette = codectest::GifRamp(2, 9);
        Save(gif + "/animated.gif", codectest::EncodeGif(fixture));
    }
    {
        auto fixture = Gif(4, {Frame(0, 0, 13, 9, 4)});
        // Gif has already made a global palette, so it is removed here. The frame's own palette
        // then has to supply the colours.
        fixture.palette.clear();
        fixture.frames[0].palette = codectest::GifRamp(4, 3);
        Save(gif + "/local-only.gif", codectest::EncodeGif(fixture));
    }

    Save(heif + "/hevc-8.heic",
         codectest::EncodeHeif(Heif(heif_compression_HEVC, false, {HeifPicture(16, 8, 8, false)})));
    // Large enough for libheif to store one coded picture rather than a grid of one tile: the
    // decoder gives it to libde265 itself.
    Save(heif + "/hevc-8-plain.heic", codectest::EncodeHeif(Heif(heif_compression_HEVC, false,
                                                                 {HeifPicture(64, 64, 8, false)})));
    Save(heif + "/hevc-10-alpha.heic",
         codectest::EncodeHeif(Heif(heif_compression_HEVC, false, {HeifPicture(8, 8, 10, true)})));
    Save(heif + "/av1-8-lossless.avif",
         codectest::EncodeHeif(Heif(heif_compression_AV1, true, {HeifPicture(8, 4, 8, false)})));
    Save(heif + "/av1-12-alpha.avif",
         codectest::EncodeHeif(Heif(heif_compression_AV1, false, {HeifPicture(16, 8, 12, true)})));
    {
        // The two pictures differ in size and in alpha, so the second cannot be read with the
        // first one's layout.
        auto fixture = Heif(heif_compression_AV1, false,
                            {HeifPicture(8, 8, 8, false), HeifPicture(4, 4, 8, true)});
        fixture.iccProfile = icc;
        Save(heif + "/av1-icc-two-pictures.avif", codectest::EncodeHeif(fixture));
    }
    return 0;
}
