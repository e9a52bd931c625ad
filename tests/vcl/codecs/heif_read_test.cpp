// Reading HEIF and AVIF files: HEVC and AV1 pictures of 8 and more bits, with and without alpha,
// exactly where they are coded losslessly; the file's facts (format by brand, bit depth, ICC
// profile, number of pictures); and the refusal of cut files and of pictures over the pixel
// limit before they are decoded.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "checking_sink.h"
#include "codecs/decoders.h"
#include "heif_fixtures.h"
#include "reader_harness.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

// x265, the HEVC encoder that makes the fixtures, leaks one block per encoder it opens.
// NOLINTNEXTLINE(readability-identifier-naming): the sanitizer runtime looks for this name.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(readability-identifier-naming)
    return "leak:libx265.so\n";
}

namespace {

using codectest::CheckingSink;
using codectest::EncodeHeif;
using codectest::HeifBytes;
using codectest::HeifFixture;
using codectest::HeifPicture;

HeifPicture Picture(int width, int height, int bits, bool alpha, int seed = 0) {
    HeifPicture picture;
    picture.width = width;
    picture.height = height;
    picture.bits = bits;
    picture.alpha = alpha;
    const int top = (1 << bits) - 1;
    const int channels = alpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                // Smooth ramps (lossy coding keeps them close), both ends of the range present.
                const int v = c == 0   ? x * top / std::max(width - 1, 1)
                              : c == 1 ? y * top / std::max(height - 1, 1)
                              : c == 2 ? (x + y + seed) * top / std::max(width + height, 1)
                                       : (width - x) * top / width;
                picture.samples.push_back(static_cast<std::uint16_t>(v));
            }
        }
    }
    return picture;
}

int Level(int v, int bits) {
    const int top = (1 << bits) - 1;
    return (v * 255 + top / 2) / top;
}

vcl::TPictureReport Decode(const HeifBytes& file, vcl::TBitmap& bitmap,
                           const vcl::TImageLimits& limits = {}) {
    vcl::TBytesStream stream(file);
    return vcl::ReadPicture(stream, bitmap, limits);
}

// The largest difference between the bitmap's channels and the picture's levels.
int MostDifference(const vcl::TBitmap& bitmap, const HeifPicture& picture) {
    const int channels = picture.alpha ? 4 : 3;
    int most = 0;
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < picture.width; ++x) {
            const std::uint16_t* s =
                &picture.samples[static_cast<std::size_t>((y * picture.width + x) * channels)];
            const int expected[4] = {Level(s[2], picture.bits), Level(s[1], picture.bits),
                                     Level(s[0], picture.bits),
                                     channels == 4 ? Level(s[3], picture.bits) : 0};
            for (int c = 0; c < channels; ++c) {
                most = std::max(most, std::abs(row[x * channels + c] - expected[c]));
            }
        }
    }
    return most;
}

struct Codec {
    const char* name;
    heif_compression_format compression;
    vcl::TPictureFormat format;
};
constexpr Codec kHevc = {"HEVC", heif_compression_HEVC, vcl::TPictureFormat::Heif};
constexpr Codec kAv1 = {"AV1", heif_compression_AV1, vcl::TPictureFormat::Avif};
constexpr Codec kCodecs[] = {kHevc, kAv1};

// Lossless pictures check the conversion to 8-bit BGR(A) exactly, lossy ones within the codec's
// tolerance (4:2:0 chroma over ramps that change by up to 21 levels from pixel to pixel; a
// channel out of place differs by far more). aom here writes 8 and 12 bits but not 10; x265
// writes 8 and 10.
struct Variant {
    Codec codec;
    int bits;
    bool alpha;
    bool lossless;
    int tolerance;
};
constexpr Variant kVariants[] = {
    {kHevc, 8, false, true, 0}, {kHevc, 8, true, true, 0},    {kHevc, 10, false, true, 0},
    {kHevc, 10, true, true, 0}, {kHevc, 8, false, false, 24}, {kAv1, 8, false, true, 0},
    {kAv1, 8, true, true, 0},   {kAv1, 12, false, true, 0},   {kAv1, 12, true, true, 0},
    {kAv1, 8, true, false, 24},
};

HeifFixture Fixture(const Codec& codec, bool lossless, std::vector<HeifPicture> pictures) {
    HeifFixture fixture;
    fixture.compression = codec.compression;
    fixture.lossless = lossless;
    fixture.quality = 95;
    fixture.pictures = std::move(pictures);
    return fixture;
}

TEST(HeifRead, ThisMachinesLibheifDecodesBothCodecs) {
    ASSERT_EQ(heif_init(nullptr).code, heif_error_Ok);
    EXPECT_TRUE(heif_have_decoder_for_format(heif_compression_HEVC));
    EXPECT_TRUE(heif_have_decoder_for_format(heif_compression_AV1));
    heif_deinit();
}

TEST(HeifRead, PicturesDecodeWithTheirFacts) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(::testing::Message()
                     << v.codec.name << ", " << v.bits << " bits" << (v.alpha ? ", alpha" : "")
                     << (v.lossless ? ", lossless" : ", lossy"));
        const HeifFixture fixture = Fixture(v.codec, v.lossless, {Picture(13, 7, v.bits, v.alpha)});
        const HeifBytes file = EncodeHeif(fixture);
        vcl::TBitmap bitmap;
        const vcl::TPictureReport report = Decode(file, bitmap);
        const vcl::TPictureFacts& facts = report.Facts;
        EXPECT_EQ(facts.Format, v.codec.format);
        EXPECT_EQ(facts.Width, 13);
        EXPECT_EQ(facts.Height, 7);
        EXPECT_EQ(facts.BitsPerSample, v.bits);
        EXPECT_EQ(facts.Alpha, v.alpha);
        EXPECT_EQ(facts.ColorType, v.alpha ? vcl::TColorType::RgbAlpha : vcl::TColorType::Rgb);
        EXPECT_EQ(facts.Frames, 1);
        EXPECT_TRUE(facts.IccProfile.empty());
        EXPECT_EQ(facts.FileBytes, file.size());
        ASSERT_EQ(bitmap.PixelFormat(), v.alpha ? vcl::pf32bit : vcl::pf24bit);
        ASSERT_EQ(bitmap.Width(), 13);
        ASSERT_EQ(bitmap.Height(), 7);
        EXPECT_LE(MostDifference(bitmap, fixture.pictures[0]), v.tolerance);

        // The same rows reach a sink without rows of its own.
        vcl::TBytesStream stream(file);
        CheckingSink sink;
        vcl::DecodePicture(stream, sink);
        ASSERT_TRUE(sink.Ended());
        EXPECT_EQ(sink.Faults(), "");
        for (int y = 0; y < 7; ++y) {
            const std::uint8_t* row = bitmap.ScanLine(y);
            EXPECT_EQ(sink.Row(y), std::vector<std::uint8_t>(row, row + bitmap.RowBytes()));
        }
    }
}

// How many samples of `bitmap` (BGR(A)) differ from libheif's own interleaved RGB(A) decode of
// `file` by the decoder `decoderId` (nullptr: libheif's choice), deep samples at 8-bit levels.
int SamplesDifferingFromLibheif(const HeifBytes& file, const vcl::TBitmap& bitmap, int width,
                                int height, int bits, bool alpha, const char* decoderId) {
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_decoding_options* options = heif_decoding_options_alloc();
    options->decoder_id = decoderId;
    const bool deep = bits > 8;
    const heif_chroma chroma =
        deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
             : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* image = nullptr;
    int differ = -1;
    if (heif_context_read_from_memory_without_copy(context, file.data(), file.size(), nullptr)
                .code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
        heif_decode_image(handle, &image, heif_colorspace_RGB, chroma, options).code ==
            heif_error_Ok) {
        int stride = 0;
        const std::uint8_t* plane =
            heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        const int channels = alpha ? 4 : 3;
        differ = 0;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* ours = bitmap.ScanLine(y);
            const std::uint8_t* theirs = plane + static_cast<std::ptrdiff_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < channels; ++c) {
                    const int rgb = c < 3 ? 2 - c : 3;  // ours are BGR(A)
                    const int at = (x * channels + rgb) * (deep ? 2 : 1);
                    const int level =
                        deep ? Level(theirs[at] | (theirs[at + 1] << 8), bits) : theirs[at];
                    differ += ours[x * channels + c] != level;
                }
            }
        }
    }
    if (image != nullptr) heif_image_release(image);
    heif_decoding_options_free(options);
    if (handle != nullptr) heif_image_handle_release(handle);
    heif_context_free(context);
    return differ;
}

// AV1 goes through the toolkit's own dav1d plugin for libheif; its pixels must be libaom's, which
// decodes the same bit streams (AV1 decoders agree to the bit), lossy 4:2:0 of odd sizes, deep
// samples and alpha included.
TEST(HeifRead, Av1DecodesThroughTheOwnDav1dPluginAsLibaomDecodes) {
    ASSERT_EQ(heif_init(nullptr).code, heif_error_Ok);  // keeps the plugin registered to be seen
    struct Row {
        int width, height, bits;
        bool alpha, lossless;
    };
    for (const Row row : {Row{65, 49, 8, false, false}, Row{65, 49, 8, true, false},
                          Row{31, 17, 12, true, false}, Row{13, 7, 8, false, true}}) {
        SCOPED_TRACE(::testing::Message() << row.width << "x" << row.height << ", " << row.bits
                                          << " bits" << (row.alpha ? ", alpha" : ""));
        const HeifBytes file = EncodeHeif(
            Fixture(kAv1, row.lossless, {Picture(row.width, row.height, row.bits, row.alpha, 5)}));
        vcl::TBitmap bitmap;
        Decode(file, bitmap);

        std::array<const heif_decoder_descriptor*, 16> decoders{};
        const int count = heif_get_decoder_descriptors(heif_compression_AV1, decoders.data(), 16);
        bool own = false;
        for (int i = 0; i < count; ++i) {
            own = own || std::string(heif_decoder_descriptor_get_id_name(
                             decoders[static_cast<std::size_t>(i)])) == "vcl-dav1d";
        }
        EXPECT_TRUE(own) << "the toolkit's dav1d plugin is not registered";

        EXPECT_EQ(SamplesDifferingFromLibheif(file, bitmap, row.width, row.height, row.bits,
                                              row.alpha, "aom"),
                  0)
            << "samples differ from libaom's";
    }
    heif_deinit();
}

// The rows are libheif's own conversion to RGB(A) to the bit, whatever the coding: HEVC and AV1,
// 4:2:0, 4:2:2 and 4:4:4 chroma, 8 to 12 bits, alpha, the matrices of BT.601, BT.709 and BT.2020
// and the identity, full and limited range, pictures of odd sizes; plain AV1 and HEVC pictures
// without alpha are converted by the toolkit itself from dav1d's and libde265's planes.
// libheif's interleaved samples are the reference.
TEST(HeifRead, RowsAreLibheifsOwnConversionToTheBit) {
    ASSERT_EQ(heif_init(nullptr).code, heif_error_Ok);
    struct Row {
        Codec codec;
        const char* chroma;
        int bits;
        bool alpha;
        int matrix;
        bool fullRange;
        int width = 37;  // x265's pictures this small are grids of one tile; larger ones are not
        int height = 29;
    };
    for (const Row row : {Row{kHevc, "420", 8, false, 6, true},
                          Row{kHevc, "420", 8, true, 1, false},
                          Row{kHevc, "422", 8, true, 6, true},
                          Row{kHevc, "444", 8, false, 9, false},
                          Row{kHevc, "420", 10, false, 9, true},
                          Row{kHevc, "422", 10, true, 1, false},
                          Row{kHevc, "444", 10, true, 6, true},
                          Row{kAv1, "420", 8, true, 1, false},
                          Row{kAv1, "444", 8, false, 0, true},
                          Row{kAv1, "422", 8, false, 9, true},
                          Row{kAv1, "420", 12, true, 6, true},
                          Row{kAv1, "444", 12, false, 9, false},
                          Row{kAv1, "420", 8, false, 6, true},
                          Row{kAv1, "420", 8, false, 1, false},
                          Row{kAv1, "420", 12, false, 1, true},
                          Row{kAv1, "422", 12, false, 6, false},
                          Row{kHevc, "420", 8, false, 6, true, 160, 96},
                          Row{kHevc, "420", 8, false, 1, false, 160, 96},
                          Row{kHevc, "422", 8, false, 9, true, 160, 96},
                          Row{kHevc, "444", 8, false, 6, false, 160, 96},
                          Row{kHevc, "420", 10, false, 1, true, 160, 96},
                          Row{kHevc, "444", 10, false, 9, false, 160, 96}}) {
        SCOPED_TRACE(::testing::Message()
                     << row.codec.name << " " << row.chroma << ", " << row.bits << " bits"
                     << (row.alpha ? ", alpha" : "") << ", matrix " << row.matrix
                     << (row.fullRange ? ", full" : ", limited"));
        HeifFixture fixture =
            Fixture(row.codec, false, {Picture(row.width, row.height, row.bits, row.alpha, 7)});
        fixture.quality = 50;  // far from the ramps: chroma that differs from pixel to pixel
        fixture.chroma = row.chroma;
        fixture.matrix = row.matrix;
        fixture.fullRange = row.fullRange;
        const HeifBytes file = EncodeHeif(fixture);
        vcl::TBitmap bitmap;
        Decode(file, bitmap);
        ASSERT_EQ(bitmap.Width(), row.width);

        EXPECT_EQ(SamplesDifferingFromLibheif(file, bitmap, row.width, row.height, row.bits,
                                              row.alpha, nullptr),
                  0)
            << "samples differ from libheif's own conversion";
    }
    heif_deinit();
}

// The first AV1 pictures of a process, decoded on several threads at once: the decoder is chosen
// (and the toolkit's plugin registered with libheif) once, while the others wait, and every
// thread gets the same pixels.
TEST(HeifRead, AvifDecodesOnSeveralThreadsAtOnce) {
    const HeifBytes file = EncodeHeif(Fixture(kAv1, false, {Picture(40, 30, 8, true, 3)}));
    vcl::TBitmap expected;
    constexpr int kThreads = 4;
    std::vector<vcl::TBitmap> bitmaps(kThreads);
    std::vector<std::string> failures(kThreads);
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                try {
                    for (int i = 0; i < 3; ++i) Decode(file, bitmaps[static_cast<std::size_t>(t)]);
                } catch (const std::exception& e) {
                    failures[static_cast<std::size_t>(t)] = e.what();
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
    }
    Decode(file, expected);
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        const vcl::TBitmap& bitmap = bitmaps[static_cast<std::size_t>(t)];
        EXPECT_EQ(failures[static_cast<std::size_t>(t)], "");
        ASSERT_EQ(bitmap.Height(), 30);
        for (int y = 0; y < 30; ++y) {
            ASSERT_EQ(std::memcmp(bitmap.ScanLine(y), expected.ScanLine(y), 40 * 4), 0)
                << "row " << y;
        }
    }
}

TEST(HeifRead, TheIccProfileAndTheNumberOfPicturesAreReported) {
    std::vector<std::uint8_t> profile(200);
    for (std::size_t i = 0; i < profile.size(); ++i) profile[i] = static_cast<std::uint8_t>(i * 3);
    for (const Codec& codec : kCodecs) {
        SCOPED_TRACE(codec.name);
        HeifFixture fixture =
            Fixture(codec, true,
                    {Picture(6, 4, 8, false), Picture(9, 3, 8, false, 50), Picture(2, 2, 8, true)});
        fixture.iccProfile = profile;
        vcl::TBitmap bitmap;
        const vcl::TPictureFacts facts = Decode(EncodeHeif(fixture), bitmap).Facts;
        EXPECT_EQ(facts.IccProfile, profile);
        EXPECT_EQ(facts.Frames, 3);
        EXPECT_EQ(bitmap.Width(), 6);  // the primary picture is the first
        EXPECT_EQ(MostDifference(bitmap, fixture.pictures[0]), 0);
    }
}

// An AVIF file whose AV1 data name colour primaries libheif does not know (a byte of a lossy
// 12-bit RGBA picture changed): libheif decodes it and notes the fault, which becomes a warning.
TEST(HeifRead, FaultsLibheifDecodesAroundBecomeWarnings) {
    vcl::TBitmap bitmap;
    const vcl::TPictureReport report = vcl::LoadPictureFromFile(
        std::string(HGM_SOURCE_DIR) + "/tests/vcl/codecs/files/av1-unknown-primaries.avif", bitmap);
    ASSERT_EQ(report.Warnings.size(), 1u);
    EXPECT_EQ(report.Warnings[0], "libheif: Invalid input: Unknown NCLX color primaries");
    EXPECT_EQ(bitmap.Width(), 16);
    EXPECT_EQ(bitmap.PixelFormat(), vcl::pf32bit);
}

std::string Refusal(const HeifBytes& file, const vcl::TImageLimits& limits = {}) {
    return codectest::RefusalOf(file, limits, false);
}

TEST(HeifRead, PicturesWiderThanTheWholeLimitAreRefusedBeforeDecoding) {
    for (const Codec& codec : kCodecs) {
        SCOPED_TRACE(codec.name);
        const HeifFixture fixture = Fixture(codec, false, {Picture(40, 30, 8, false)});
        const HeifBytes file = EncodeHeif(fixture);
        // Narrower than either side: refused by libheif's own limit, or (for x265's pictures
        // of sides not a multiple of 8, which libheif wraps in a grid) by the grid's size.
        EXPECT_NE(Refusal(file, vcl::TImageLimits{20}).find("limit"), std::string::npos);
    }
}

HeifBytes Be(std::uint64_t v, int bytes) {
    HeifBytes out;
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>(i < 8 ? v >> (8 * i) : 0));
    }
    return out;
}
HeifBytes Join(std::initializer_list<HeifBytes> parts) {
    HeifBytes out;
    for (const HeifBytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}
HeifBytes Box(const char* type, const HeifBytes& body) {
    return Join({Be(8 + body.size(), 4), HeifBytes(type, type + 4), body});
}
HeifBytes FullBox(const char* type, int version, const HeifBytes& body) {
    return Box(type, Join({Be(static_cast<std::uint64_t>(version), 1), Be(0, 3), body}));
}

// A file whose primary picture is a grid of one tile: its 'ispe' says 8x8, its own data (in
// 'idat') `width` x `height`.
HeifBytes GridFile(std::uint16_t width, std::uint16_t height) {
    const HeifBytes grid = Join({Be(0, 4), Be(width, 2), Be(height, 2)});
    return Join({
        Box("ftyp", Join({HeifBytes{'h', 'e', 'i', 'c'}, Be(0, 4), HeifBytes{'m', 'i', 'f', '1'}})),
        FullBox(
            "meta", 0,
            Join(
                {FullBox("hdlr", 0, Join({Be(0, 4), HeifBytes{'p', 'i', 'c', 't'}, Be(0, 13)})),
                 FullBox("pitm", 0, Be(1, 2)),
                 FullBox(
                     "iinf", 0,
                     Join({Be(1, 2), FullBox("infe", 2,
                                             Join({Be(1, 2), Be(0, 2),
                                                   HeifBytes{'g', 'r', 'i', 'd'}, Be(0, 1)}))})),
                 // Offsets and lengths of 4 bytes; item 1 in 'idat', one extent.
                 FullBox("iloc", 1,
                         Join({Be(0x44, 1), Be(0, 1), Be(1, 2), Be(1, 2), Be(1, 2), Be(0, 2),
                               Be(1, 2), Be(0, 4), Be(grid.size(), 4)})),
                 Box("idat", grid),
                 Box("iprp", Join({Box("ipco", FullBox("ispe", 0, Join({Be(8, 4), Be(8, 4)}))),
                                   FullBox("ipma", 0,
                                           Join({Be(1, 4), Be(1, 2), Be(1, 1), Be(0x81, 1)}))}))})),
    });
}

// libheif allocates a grid at the size of its own data, whatever its 'ispe' says.
TEST(HeifRead, AGridLargerThanItsDeclaredSizeIsRefusedBeforeLibheifAllocatesIt) {
    EXPECT_NE(Refusal(GridFile(30000, 30000)).find("30000x30000 pixels, more than the limit"),
              std::string::npos);
    // Within the limit the grid passes that check (and is refused for its missing tile).
    const std::string reason = Refusal(GridFile(8, 8));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(reason.find("more than the limit"), std::string::npos) << reason;
}

}  // namespace

namespace codectest {

// libheif decodes slowly under the sanitizers: the file is cut in each part (the boxes, the
// picture's data) rather than at every length.
std::vector<ReaderCase> HeifReaderCases() {
    std::vector<ReaderCase> rows;
    for (const Codec& codec : kCodecs) {
        ReaderCase row;
        row.name = std::string("HEIF ") + codec.name;
        row.make = [codec] {
            return EncodeHeif(Fixture(codec, false, {Picture(40, 30, 8, true)}));
        };
        row.width = 40;
        row.height = 30;
        row.decoder = vcl::DecodeHeif;
        row.cuts = [](std::size_t size) {
            return std::vector<std::size_t>{20, 100, size / 2, size * 85 / 100, size - 1};
        };
        rows.push_back(row);
    }
    return rows;
}

}  // namespace codectest
