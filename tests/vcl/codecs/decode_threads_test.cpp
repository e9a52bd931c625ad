// Pictures decoded on several threads (TIFF strips and tiles, JPEG restart intervals) against
// the same pictures decoded on one: the same rows bit for bit, the same facts, warnings and
// refusals, and the extra threads' buffers declared to the sink. Named for the thread sanitizer's
// run.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "case_name.h"
#include "codec_fixtures.h"
#include "reader_harness.h"
#include "tiff_fixtures.h"
#include "vcl/exception.h"
#include "vcl/image_limits.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace {

using codectest::Bytes;

// Noise over smooth ramps: every block codes differently, and a row or band out of place shows.
std::uint16_t Sample(std::uint32_t x, std::uint32_t y, std::uint32_t c, std::uint32_t top) {
    // Each coordinate is multiplied by its own odd number before the XOR, so neighbours in x, y
    // and c get unrelated noise from 0 to 22. At x = 1, y = 0, c = 0 it is 7919 % 23 = 7. Unsigned
    // arithmetic keeps the products well defined when they wrap.
    const std::uint32_t noise = ((x * 7919u) ^ (y * 104729u) ^ (c * 31u)) % 23u;
    // The modulus keeps every sample in 0..top, so one formula serves bilevel (top 1) and 16-bit
    // pictures. With top 255, the sample at x = 1, y = 0, c = 0 is 3 + 7 = 10.
    return static_cast<std::uint16_t>((x * 3 + y * 5 + c * 40 + noise) % (top + 1));
}

// The order is row by row, then pixel by pixel, with a pixel's channels together: channel c of
// pixel (x, y) is at (y * width + x) * spp + c. Planar pages are built from this same interleaved
// order.
std::vector<std::uint16_t> Samples(std::uint32_t width, std::uint32_t height, std::uint32_t spp,
                                   std::uint32_t top) {
    std::vector<std::uint16_t> out;
    // The cast comes first so that the whole product is worked out in std::size_t, not in 32 bits.
    out.reserve(static_cast<std::size_t>(width) * height * spp);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (std::uint32_t c = 0; c < spp; ++c) out.push_back(Sample(x, y, c, top));
    return out;
}

// Only the page's format and samples are set here. The division into strips, tiles or planes is
// left as TiffPage has it, for the helpers below to change.
tifftest::TiffPage Tiff(std::uint32_t width, std::uint32_t height, std::uint16_t photometric,
                        std::uint16_t bits, std::uint16_t spp, std::uint16_t compression) {
    tifftest::TiffPage p;
    p.width = width;
    p.height = height;
    p.photometric = photometric;
    p.bits = bits;
    p.samplesPerPixel = spp;
    p.compression = compression;
    // The largest sample follows from the depth: 1 bit gives 1, 4 bits give 15, 8 bits give 255
    // and 16 bits give 65535.
    p.samples = Samples(width, height, spp, (1u << bits) - 1);
    return p;
}

// This and the next helpers take the page by value and return the changed copy, so that they nest,
// as in Tiles(Planar(Tiff(...)), 32, 16).
tifftest::TiffPage Strips(tifftest::TiffPage p, std::uint32_t rows) {
    p.rowsPerStrip = rows;
    return p;
}

tifftest::TiffPage Tiles(tifftest::TiffPage p, std::uint32_t width, std::uint32_t length) {
    p.tileWidth = width;
    p.tileLength = length;
    return p;
}

// Only the layout flag changes; the samples stay interleaved in the page.
tifftest::TiffPage Planar(tifftest::TiffPage p) {
    p.planar = PLANARCONFIG_SEPARATE;
    return p;
}

// The page's depth must already be set, as it decides the size of the three colour tables.
tifftest::TiffPage Palette(tifftest::TiffPage p) {
    // There is one entry for each index the samples can hold, 16 for 4 bits. Red rises and green
    // falls by 4099 an index, up to 61485 and down to 4050 at index 15, so each of the 16 indices
    // has its own colour.
    const std::size_t n = std::size_t{1} << p.bits;
    for (std::size_t i = 0; i < n; ++i) {
        p.red.push_back(static_cast<std::uint16_t>(i * 4099));
        p.green.push_back(static_cast<std::uint16_t>(65535 - i * 4099));
        p.blue.push_back(static_cast<std::uint16_t>(i * 1000));
    }
    return p;
}

// The interval counts MCUs and rows counts MCU rows between restart markers; a case gives one and
// leaves the other 0, or leaves both 0 for a file without markers.
codectest::JpegFixture Jpeg(int width, int height, int components, int interval, int rows = 0,
                            int luma = 0) {
    codectest::JpegFixture f;
    f.width = width;
    f.height = height;
    f.components = components;
    // One component is grey and four are CMYK; any other count is taken as RGB.
    f.input = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    f.quality = 90;
    f.restartInterval = interval;
    f.restartRows = rows;
    f.lumaSampling = luma;
    const std::vector<std::uint16_t> s =
        Samples(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                static_cast<std::uint32_t>(components), 255);
    f.samples.assign(s.begin(), s.end());
    return f;
}

// The picture is held as a function, so building the list of cases encodes nothing; the file is
// made when its test runs.
struct ThreadsCase {
    std::string name;
    std::function<Bytes()> make;
    bool splits;  // decoded in parts (else by the one-thread reader, whatever the threads)
    // Counted from 0, so the case that reads the second page gives 1.
    int frame = 0;
};

// GoogleTest finds this by its argument's type and prints the case's name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const ThreadsCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<ThreadsCase> Cases() {
    using codectest::EncodeJpeg;
    using tifftest::WriteTiff;
    // The JPEG sizes place the markers differently against the rows. At 4:2:0 a row of 203 pixels
    // is 13 MCUs, so a marker every 7 MCUs falls at the start of a row only once in 7 rows (91
    // MCUs). A height of 290 is 19 MCU rows, so a marker every 16 leaves one part of 256 pixel
    // rows and one of 34.
    return {
        {"TIFF strips of one row, deflate",
         [] {
             return WriteTiff(
                 Strips(Tiff(301, 97, PHOTOMETRIC_RGB, 8, 3, COMPRESSION_ADOBE_DEFLATE), 1));
         },
         true},
        {"TIFF grey strips of 7 rows, LZW",
         [] {
             // 311 rows in strips of 7 make 45 strips, the last of only 3 rows.
             return WriteTiff(
                 Strips(Tiff(203, 311, PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_LZW), 7));
         },
         true},
        {"TIFF 16-bit RGB strips of 5 rows",
         [] {
             return WriteTiff(Strips(Tiff(77, 149, PHOTOMETRIC_RGB, 16, 3, COMPRESSION_NONE), 5));
         },
         true},
        {"TIFF tiles of 16x32 over an odd size, deflate",
         [] {
             // Neither side is a multiple of the tile's: 75 columns need 5 tiles, the last with 11
             // columns of picture, and 203 rows need 7, the last with 11 rows.
             return WriteTiff(
                 Tiles(Tiff(75, 203, PHOTOMETRIC_RGB, 8, 3, COMPRESSION_ADOBE_DEFLATE), 16, 32));
         },
         true},
        {"TIFF planar RGBA tiles, LZW",
         [] {
             // Each plane has 4 x 9 tiles of its own, 144 in all, and a finished row needs the
             // tiles of all four planes.
             tifftest::TiffPage p =
                 Tiles(Planar(Tiff(97, 131, PHOTOMETRIC_RGB, 8, 4, COMPRESSION_LZW)), 32, 16);
             // RGB accounts for three of the four samples, so the fourth has to be declared, here
             // as alpha not multiplied into the colours.
             p.extraSamples = {EXTRASAMPLE_UNASSALPHA};
             return WriteTiff(p);
         },
         true},
        {"TIFF planar strips of 3 rows",
         [] {
             return WriteTiff(
                 Strips(Planar(Tiff(61, 89, PHOTOMETRIC_RGB, 8, 3, COMPRESSION_PACKBITS)), 3));
         },
         true},
        {"TIFF 4-bit palette tiles",
         [] {
             return WriteTiff(
                 Tiles(Palette(Tiff(101, 67, PHOTOMETRIC_PALETTE, 4, 1, COMPRESSION_LZW)), 16, 16));
         },
         true},
        {"TIFF bilevel strips of 2 rows",
         [] {
             // A row of 99 pixels ends 3 bits into its 13th byte, and 301 rows leave the last
             // strip a single row.
             return WriteTiff(
                 Strips(Tiff(99, 301, PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_NONE), 2));
         },
         true},
        {"TIFF YCbCr JPEG strips of 16 rows",
         [] {
             // JPEG strips in a TIFF must hold whole rows of MCUs; 16 rows suit subsampled chroma
             // too, and 160 rows make 10 full strips.
             tifftest::TiffPage p =
                 Strips(Tiff(120, 160, PHOTOMETRIC_YCBCR, 8, 3, COMPRESSION_JPEG), 16);
             p.jpegFromRgb = true;
             p.jpegQuality = 90;
             return WriteTiff(p);
         },
         true},
        {"TIFF second page, tiles",
         [] {
             // The pages differ in size, colour and layout, so rows taken from the first page
             // instead of the second cannot pass unseen.
             return WriteTiff(std::vector<tifftest::TiffPage>{
                 Strips(Tiff(50, 70, PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_LZW), 5),
                 Tiles(Tiff(90, 130, PHOTOMETRIC_RGB, 8, 3, COMPRESSION_ADOBE_DEFLATE), 32, 16)});
         },
         true, 1},
        {"TIFF in one strip",
         [] { return WriteTiff(Tiff(64, 64, PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW)); }, false},
        {"JPEG 4:2:0, a marker every MCU row", [] { return EncodeJpeg(Jpeg(203, 1201, 3, 0, 1)); },
         true},
        {"JPEG 4:2:0, a marker every 7 MCUs of 13 a row",
         [] { return EncodeJpeg(Jpeg(203, 1201, 3, 7)); }, true},
        {"JPEG 4:4:4, a marker every 5 MCUs",
         [] { return EncodeJpeg(Jpeg(157, 301, 3, 5, 0, 11)); }, true},
        {"JPEG 4:2:2, a marker every 11 MCUs",
         [] { return EncodeJpeg(Jpeg(150, 333, 3, 11, 0, 21)); }, true},
        {"JPEG grey, a marker every 3 MCUs", [] { return EncodeJpeg(Jpeg(99, 250, 1, 3)); }, true},
        {"JPEG CMYK, a marker every MCU row", [] { return EncodeJpeg(Jpeg(64, 200, 4, 0, 1)); },
         true},
        {"JPEG 4:2:0, a marker every 16 MCU rows (two bands)",
         [] { return EncodeJpeg(Jpeg(40, 290, 3, 0, 16)); }, true},
        {"JPEG of more than a MiB of data, its markers sought on several threads",
         [] {
             codectest::JpegFixture f = Jpeg(1024, 1024, 3, 0, 1);
             // At the usual quality of 90 less of the noise survives; 100 makes the data larger,
             // to pass the size checked below.
             f.quality = 100;
             const Bytes file = EncodeJpeg(f);
             // The case means something only above 1 MiB (1048576 bytes), so a smaller file fails
             // the test. It throws because GoogleTest's ASSERT macros cannot be used in a function
             // that returns a value.
             if (file.size() <= (std::size_t{1} << 20)) throw std::logic_error("too small");
             return file;
         },
         true},
        {"JPEG without restart markers", [] { return EncodeJpeg(Jpeg(64, 300, 3, 0)); }, false},
    };
}

// The one-thread reference and the threaded runs both take their limits from here, so they differ
// in nothing but the thread count.
vcl::TImageLimits OnThreads(int threads, int frame = 0) {
    vcl::TImageLimits limits;
    limits.Threads = threads;
    limits.SplitPixels = 0;  // the fixtures are small
    limits.Frame = frame;
    return limits;
}

class DecodeOnThreads : public ::testing::TestWithParam<ThreadsCase> {};

// One decoding on a single thread is the reference, and the same bytes are then decoded on 2 and
// on 8 threads and compared with it.
TEST_P(DecodeOnThreads, GivesTheOneThreadRows) {
    const Bytes file = GetParam().make();
    const int frame = GetParam().frame;
    const codectest::Decoded one = codectest::Decode(file, OnThreads(1, frame));
    // If the reference were refused there would be no picture to compare, so the test ends here.
    ASSERT_EQ(one.refusal, "");
    for (const int threads : {2, 8}) {
        SCOPED_TRACE(threads);
        const codectest::Decoded many = codectest::Decode(file, OnThreads(threads, frame));
        ASSERT_EQ(many.refusal, "");
        EXPECT_EQ(codectest::Difference(one.sink, many.sink), "");
        EXPECT_EQ(many.sink.Warnings(), one.sink.Warnings());
        // The threads' buffers are more than the one thread's: a budget must see them coming.
        if (GetParam().splits) {
            // The comparison is strict, so even two threads must declare more than one does. A
            // picture that cannot be split must declare exactly the same amount, whatever the
            // threads allowed.
            EXPECT_GT(many.sink.Layout().DecoderBytes, one.sink.Layout().DecoderBytes);
        } else {
            EXPECT_EQ(many.sink.Layout().DecoderBytes, one.sink.Layout().DecoderBytes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodeOnThreads, ::testing::ValuesIn(Cases()),
                         fixtures::CaseNameOfRow());

// A damaged part of the picture fails it with the fault one thread meets first, whichever thread
// decodes it.
struct DamageCase {
    std::string name;
    std::function<Bytes()> make;
};

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

// Overwrites the bytes at the given share of the file with a pattern no coder makes.
Bytes Damaged(Bytes file, double at, std::size_t count) {
    // For a file of 1000 bytes, a share of 0.4 and a count of 64, bytes 400 to 463 are
    // overwritten, 0xF7 at even positions and 0x00 at odd ones.
    const auto first = static_cast<std::size_t>(static_cast<double>(file.size()) * at);
    // The second condition ends the damage at the end of the file, which keeps its length.
    for (std::size_t i = first; i < first + count && i < file.size(); ++i)
        file[i] = static_cast<std::uint8_t>(i % 2 ? 0x00 : 0xF7);
    return file;
}

// Takes `count` bytes out at the given share of the file: the data there ends early.
Bytes Shortened(Bytes file, double at, std::size_t count) {
    const auto first = static_cast<std::ptrdiff_t>(static_cast<double>(file.size()) * at);
    // The bytes after the gap move down, so the rest of the data and its later markers are still
    // there. The range must lie within the file: 40 bytes at 0.6 need a file of at least 100.
    file.erase(file.begin() + first, file.begin() + first + static_cast<std::ptrdiff_t>(count));
    return file;
}

class DecodeOnThreadsRefusal : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DecodeOnThreadsRefusal, IsTheOneThreadRefusal) {
    const Bytes file = GetParam().make();
    const codectest::Decoded one = codectest::Decode(file, OnThreads(1));
    // Without a refusal here, two undamaged decodings would agree and the test would prove
    // nothing.
    ASSERT_NE(one.refusal, "") << "the damage must be seen";
    const codectest::Decoded many = codectest::Decode(file, OnThreads(8));
    // Both the message and the kind must match, so a fault met by another thread cannot stand in
    // for the one reported on a single thread.
    EXPECT_EQ(many.refusal, one.refusal);
    EXPECT_EQ(many.kind, one.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DecodeOnThreadsRefusal,
    ::testing::Values(
        DamageCase{"TIFF deflate strips damaged in two places",
                   [] {
                       tifftest::TiffPage p = Strips(
                           Tiff(256, 256, PHOTOMETRIC_RGB, 8, 3, COMPRESSION_ADOBE_DEFLATE), 4);
                       // Damaging keeps the size, so both shares are of the same length. Another
                       // thread may reach the damage at 0.7 before the one at 0.4 is met, and the
                       // refusal must still be the single thread's.
                       return Damaged(Damaged(tifftest::WriteTiff(p), 0.7, 64), 0.4, 64);
                   }},
        DamageCase{"TIFF deflate tiles damaged",
                   [] {
                       // 256 x 256 in tiles of 32 x 32 makes 64 tiles, and the damage falls at the
                       // middle of the file.
                       tifftest::TiffPage p =
                           Tiles(Tiff(256, 256, PHOTOMETRIC_RGB, 8, 3, COMPRESSION_ADOBE_DEFLATE),
                                 32, 32);
                       return Damaged(tifftest::WriteTiff(p), 0.5, 64);
                   }},
        DamageCase{
            "JPEG with restart markers cut short between two",
            [] { return Shortened(codectest::EncodeJpeg(Jpeg(203, 1201, 3, 0, 1)), 0.6, 40); }}),
    fixtures::CaseNameOfRow());

// A sink that refuses the picture part way stops every thread: the refusal comes back, nothing
// hangs.
class RefusingSink final : public vcl::TPictureSink {
  public:
    void Begin(const vcl::TPictureFacts&, const vcl::TPictureLayout&) override {}
    // Calls for rows up to 100 are accepted, so decoding is well under way when the exception
    // leaves this method.
    void Rows(int y, int, const std::uint8_t*, std::ptrdiff_t) override {
        if (y > 100) throw vcl::EInvalidGraphic("enough");
    }
};

TEST(DecodeOnThreadsSink, ThatRefusesPartWayStopsTheDecoding) {
    // Both pictures have much left to decode after row 100: the TIFF has 200 strips, the JPEG 50
    // MCU rows.
    for (const Bytes& file :
         {tifftest::WriteTiff(Strips(Tiff(64, 400, PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW), 2)),
          codectest::EncodeJpeg(Jpeg(64, 800, 3, 0, 1))}) {
        RefusingSink sink;
        vcl::TBytesStream stream(file);
        // The sink's exception must arrive at the caller of DecodePicture; one that escaped from a
        // std::thread's function would end the whole process.
        EXPECT_THROW(vcl::DecodePicture(stream, sink, OnThreads(8)), vcl::EInvalidGraphic);
    }
}

}  // namespace
