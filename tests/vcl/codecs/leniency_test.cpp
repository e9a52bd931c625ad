// The readers' leniency policy (vcl/src/codecs/README.md), one table row per case: what the
// readers clip, refuse, repair with a warning, or take as the file form allows.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "checking_sink.h"
#include "codec_fixtures.h"
#include "gif_fixtures.h"
#include "leniency_rows.h"
#include "pnm_fixtures.h"
#include "tiff_fixtures.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"
#include "webp_fixtures.h"

namespace {

using codectest::Bytes;
using codectest::Outcome;

// The data are raw RLE codes, written as they stand: a count and an index for a run, 0 0 for the
// end of a row, 0 1 for the end of the bitmap, and 0 with a count of 3 or more for an absolute
// run. Compression 1 is BI_RLE8, which goes with 8 bits a pixel.
bmptest::BmpFields Rle8(int width, int height, std::vector<std::uint8_t> data) {
    bmptest::BmpFields s;
    s.width = width;
    s.height = height;
    s.bitCount = 8;
    s.compression = 1;
    s.table = bmptest::RampTable(4);
    s.pixels = std::move(data);
    return s;
}

// Only the depth and the compression differ from Rle8; 2 is BI_RLE4. A run's second byte holds two
// 4-bit indices that alternate.
bmptest::BmpFields Rle4(int width, int height, std::vector<std::uint8_t> data) {
    bmptest::BmpFields s = Rle8(width, height, std::move(data));
    s.bitCount = 4;
    s.compression = 2;
    return s;
}

Bytes Bmp24() {
    bmptest::BmpFields s;
    s.width = 3;
    s.height = 2;
    // Three pixels take 9 bytes, padded to 12 a row, so two rows need 24. A refusal of the cut
    // file quotes this number.
    s.pixels.assign(24, 0x40);
    return bmptest::BuildBmp(s);
}

Bytes Png() {
    // The period of 251 shares no factor with a row's 48 samples, so no two of the 16 rows are
    // alike and the image data do not shrink to almost nothing.
    codectest::PngFixture fixture = codectest::MakePngFixture(16, 16, PNG_COLOR_TYPE_RGB, 8);
    for (int i = 0; i < 16 * 16 * 3; ++i)
        fixture.samples.push_back(static_cast<std::uint16_t>(i % 251));
    return codectest::EncodePng(fixture);
}

// The components are left at the fixture's default, which the three samples a pixel below must
// fit. The arithmetic form serves the case where the data end early at a marker.
Bytes Jpeg(bool arithmetic = false) {
    codectest::JpegFixture fixture;
    fixture.width = 32;
    fixture.height = 24;
    fixture.arithmetic = arithmetic;
    for (int i = 0; i < 32 * 24 * 3; ++i)
        fixture.samples.push_back(static_cast<std::uint8_t>(i * 5));
    return codectest::EncodeJpeg(fixture);
}

// The count is of bytes to drop and must not exceed the file's size, since the subtraction is
// unsigned.
Bytes Cut(Bytes file, std::size_t less) {
    file.resize(file.size() - less);
    return file;
}

Bytes Appended(Bytes file, const Bytes& more) {
    file.insert(file.end(), more.begin(), more.end());
    return file;
}

// The offset of the first marker `code` after the start of image.
std::size_t MarkerAt(const Bytes& jpeg, std::uint8_t code) {
    // The search starts after the two bytes of the start-of-image marker and goes byte by byte,
    // without following segment lengths.
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == code) return i;
    }
    ADD_FAILURE() << "no marker " << int{code};
    // The failure is already recorded; an offset inside the file lets the callers go on without
    // running past its end.
    return 2;
}

// Stray bytes before the quantisation tables, as some cameras write them.
Bytes WithStrayBytes(Bytes jpeg) {
    const std::size_t at = MarkerAt(jpeg, 0xDB);
    // None of the three bytes is 0xFF, so none can be taken for the start of a marker. They stand
    // between two segments, where libjpeg skips ahead to the next marker and counts what it
    // skipped.
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(at), {0x00, 0x12, 0x34});
    return jpeg;
}

// All-one bits in the middle of the entropy-coded data: no Huffman code is all ones.
Bytes WithBadHuffmanCode(Bytes jpeg) {
    const std::size_t scan = MarkerAt(jpeg, 0xDA);
    // Halfway between the start-of-scan marker and the end of the file lies well past the scan's
    // header, in the coded data.
    const std::size_t middle = scan + (jpeg.size() - scan) / 2;
    for (std::size_t i = 0; i < 8; i += 2) {
        // A 0xFF in coded data must be followed by 0x00, or it would read as a marker. The four
        // pairs therefore stand for 32 one bits, twice the length of the longest JPEG Huffman
        // code.
        jpeg[middle + i] = 0xFF;
        jpeg[middle + i + 1] = 0x00;
    }
    return jpeg;
}

// The frame header claims another size; the arithmetic decoder takes the missing data as zeros.
Bytes WithFrameSize(Bytes jpeg, int width, int height) {
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        // 0xC0 starts a baseline frame header and 0xC9 an arithmetic-coded sequential one, the two
        // kinds Jpeg is used to make. After the marker come two bytes of length and one of
        // precision, so the height starts at offset 5 and the width at 7, high byte first: 16000
        // is 0x3E, 0x80. A file without such a header comes back unchanged.
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC9)) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    }
    return jpeg;
}

// A PNG chunk is the data's length, a four-letter type, the data and a checksum, with both numbers
// high byte first.
Bytes PngChunk(const char* type, const Bytes& data, bool goodCrc) {
    Bytes chunk;
    for (int i = 3; i >= 0; --i) chunk.push_back(static_cast<std::uint8_t>(data.size() >> (8 * i)));
    // Type and data are gathered apart because the checksum covers these two but not the length.
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    chunk.insert(chunk.end(), typed.begin(), typed.end());
    std::uint32_t crc =
        static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size())));
    // One flipped bit is enough to make the checksum wrong while the chunk's layout stays valid.
    if (!goodCrc) crc ^= 1;
    for (int i = 3; i >= 0; --i) chunk.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    return chunk;
}

// A chunk inserted just after IHDR (which ends at byte 33).
Bytes WithChunkAfterHeader(Bytes png, const Bytes& chunk) {
    // The 33 bytes are the signature's 8 and IHDR's 25: 4 of length, 4 of type, 13 of data and 4
    // of checksum.
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());
    return png;
}

Bytes WithDamagedImageData(Bytes png) {
    // With the image data chunk straight after IHDR, its length and type fill bytes 33 to 40 and
    // its data start at 41. The damage to bytes 45 to 59 then leaves the chunk's frame and the
    // two-byte zlib header alone and hits only the compressed data.
    for (std::size_t i = 45; i < 60; ++i) png[i] ^= 0x5A;
    return png;
}

// A 12x8 RGB TIFF of `pages` pages.
Bytes Tiff(int pages = 1) {
    tifftest::TiffPage page;
    page.width = 12;
    page.height = 8;
    page.compression = COMPRESSION_LZW;
    for (int i = 0; i < 12 * 8 * 3; ++i)
        page.samples.push_back(static_cast<std::uint16_t>(i % 256));
    // The pages are copies of one, so a file of two pages differs from a file of one only in how
    // many it holds.
    return tifftest::WriteTiff(
        std::vector<tifftest::TiffPage>(static_cast<std::size_t>(pages), page));
}

Bytes WebP() {
    codectest::WebPStill still;
    still.width = 16;
    still.height = 12;
    // The samples wrap round at 256 when cast.
    for (int i = 0; i < 16 * 12 * 3; ++i) still.samples.push_back(static_cast<std::uint8_t>(i * 3));
    return codectest::EncodeWebP(still);
}

// A 10x6 GIF whose one frame is `frameWidth` x 6 pixels at the left edge.
Bytes Gif(int frameWidth = 10) {
    codectest::GifFixture fixture;
    fixture.width = 10;
    fixture.height = 6;
    fixture.palette = codectest::GifRamp(16);
    codectest::GifFrame frame;
    frame.width = frameWidth;
    frame.height = 6;
    // Indices run from 0 to 15, which the 16-entry palette just covers. The case that shrinks the
    // table relies on the higher ones being used.
    for (int i = 0; i < frameWidth * 6; ++i)
        frame.indices.push_back(static_cast<std::uint8_t>(i % 16));
    fixture.frames = {frame};
    return codectest::EncodeGif(fixture);
}

// A frame wider than the logical screen, as some writers leave them.
Bytes GifFrameWiderThanItsScreen() {
    Bytes file = Gif(10);
    // The screen's width follows the six-byte signature. The frame stays 10 wide on a screen now 7
    // wide, so three pixels of each row fall outside.
    file[6] = 7;  // the screen's width, little-endian
    file[7] = 0;
    return file;
}

Bytes Pnm() {
    std::vector<std::uint16_t> samples;
    // The largest sample is 59 * 4 = 236, within the maxval of 255.
    for (int i = 0; i < 5 * 4 * 3; ++i) samples.push_back(static_cast<std::uint16_t>(i * 4));
    return pnmtest::Pnm(6, 5, 4, 255, samples);
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes SourceFile(const char* path) {
    // Binary mode keeps the bytes as they are on every platform. A file that can't be opened gives
    // an empty result, not an error here.
    std::ifstream in(std::string(HGM_SOURCE_DIR) + "/" + path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes WithRiffSize(Bytes webp, std::uint32_t size) {
    // The RIFF size field is at bytes 4 to 7, low byte first, so 0x7FFFFFF0 is written F0 FF FF
    // 7F. The data themselves are untouched, which leaves the header claiming far more than there
    // is.
    for (std::size_t i = 0; i < 4; ++i) webp[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    return webp;
}

struct Case {
    const char* policy;  // the README table's row
    const char* name;
    Bytes file;
    Outcome outcome;
    const char* fragment;  // in the warning or the refusal
    // A refusal's kind, which the policy's row decides: data that ends early, and a header that
    // declares more than the file holds, are truncated; data the form does not allow is damaged.
    std::optional<vcl::TFailureKind> kind = {};
};

// Rows are grouped by policy. Several policies draw a line between near neighbours: a bad checksum
// is refused on PLTE, a critical chunk, but only warned of on gAMA, and a GIF cut by 12 bytes is
// refused while one that lacks just its last byte, the trailer, is repaired.
std::vector<Case> Cases() {
    const Bytes stray = {'t', 'r', 'a', 'i', 'l', 'i', 'n', 'g'};
    // In the first RLE8 row, 3 1 writes three pixels into a row of two, and 0 1 ends the bitmap.
    // The absolute run 0 4 holds the indices 1 2 3 0 for a row of three, so the fourth is dropped.
    // The RLE4 run 4 0x12 means 1 2 1 2, again one too many for three. Among the refused rows, 2 1
    // 0 0 fills one row and ends it but never ends the bitmap, and a lone 2 is a count without its
    // index.
    return {
        {"a run passes the end of its row", "RLE8 run", bmptest::BuildBmp(Rle8(2, 1, {3, 1, 0, 1})),
         Outcome::Taken, ""},
        {"a run passes the end of its row", "RLE8 absolute run covering the padding",
         bmptest::BuildBmp(Rle8(3, 1, {0, 4, 1, 2, 3, 0, 0, 1})), Outcome::Taken, ""},
        {"a run passes the end of its row", "RLE4 run",
         bmptest::BuildBmp(Rle4(3, 1, {4, 0x12, 0, 1})), Outcome::Taken, ""},
        {"a run passes the end of its row", "GIF frame wider than its screen",
         GifFrameWiderThanItsScreen(), Outcome::Taken, ""},

        {"data ends before the picture is complete", "BMP rows", Cut(Bmp24(), 1), Outcome::Refused,
         "not the 24 its rows need", vcl::TFailureKind::Truncated},
        {"data ends before the picture is complete", "RLE8 without its end-of-bitmap code",
         bmptest::BuildBmp(Rle8(2, 2, {2, 1, 0, 0})), Outcome::Refused,
         "data ends before the end-of-bitmap code", vcl::TFailureKind::Truncated},
        {"data ends before the picture is complete", "RLE8 inside a code",
         bmptest::BuildBmp(Rle8(2, 2, {2})), Outcome::Refused, "RLE8 data ends inside a run",
         vcl::TFailureKind::Truncated},
        {"data ends before the picture is complete", "PNG", Cut(Png(), 20), Outcome::Refused,
         "the file ends before the picture is complete", vcl::TFailureKind::Truncated},
        {"data ends before the picture is complete", "JPEG", Cut(Jpeg(), 100), Outcome::Refused,
         "the file ends before the picture is complete", vcl::TFailureKind::Truncated},
        {"data ends before the picture is complete", "TIFF", Cut(Tiff(), Tiff().size() / 2),
         Outcome::Refused, "", vcl::TFailureKind::Truncated},
        {"data ends before the picture is complete", "WebP", Cut(WebP(), 20), Outcome::Refused,
         "the file ends before the picture is complete", vcl::TFailureKind::Truncated},
        {"data ends before the picture is complete", "GIF", Cut(Gif(), 12), Outcome::Refused,
         "the file ends before the picture is complete", vcl::TFailureKind::Truncated},
        {"data ends before the picture is complete", "PNM", Cut(Pnm(), 1), Outcome::Refused,
         "too few for that picture", vcl::TFailureKind::Truncated},
        {"data ends before the picture is complete", "AVIF",
         Cut(SourceFile("fuzz/corpus/heif/av1-8-lossless.avif"), 40), Outcome::Refused, "",
         vcl::TFailureKind::Truncated},

        {"damaged data the library would fill in", "JPEG bad Huffman code",
         WithBadHuffmanCode(Jpeg()), Outcome::Refused, "Corrupt JPEG data",
         vcl::TFailureKind::Damaged},
        {"damaged data the library would fill in", "PNG image data", WithDamagedImageData(Png()),
         Outcome::Refused, "", vcl::TFailureKind::Damaged},
        {"damaged data the library would fill in", "PNG critical chunk checksum",
         WithChunkAfterHeader(Png(), PngChunk("PLTE", {1, 2, 3}, false)), Outcome::Refused, "CRC",
         vcl::TFailureKind::Damaged},

        {"a fault the library repairs", "JPEG stray bytes before a marker", WithStrayBytes(Jpeg()),
         Outcome::Warned, "3 extraneous bytes before marker 0xdb"},
        {"a fault the library repairs", "PNG ancillary chunk checksum",
         WithChunkAfterHeader(Png(), PngChunk("gAMA", {0, 0, 0xB1, 0x8F}, false)), Outcome::Warned,
         "gAMA: CRC error"},
        {"a fault the library repairs", "GIF without its trailer", Cut(Gif(), 1), Outcome::Warned,
         "ends without its trailer"},
        {"a fault the library repairs", "TIFF whose second page lies outside the file",
         Cut(Tiff(2), 8), Outcome::Warned, "lies outside it; counted 1 page"},
        {"a fault the library repairs", "PNM second picture cut short",
         Cut(Appended(Pnm(), Pnm()), 1), Outcome::Warned,
         "ends inside its picture 2; the 1 before it are counted"},
        {"a fault the library repairs", "AVIF of unknown colour primaries",
         SourceFile("tests/vcl/codecs/files/av1-unknown-primaries.avif"), Outcome::Warned,
         "Unknown NCLX color primaries"},

        {"a header the file cannot hold, or beyond the limits", "BMP", bmptest::BuildBmp([] {
             bmptest::BmpFields s;
             // At 24 bits a pixel this needs 120000 * 40000 = 4.8 billion bytes, more than 32 bits
             // can count, while no pixel data are given at all.
             s.width = s.height = 40000;
             return s;
         }()),
         Outcome::Refused, "40000x40000 pixels but the file holds 0 bytes of pixel data",
         vcl::TFailureKind::Truncated},
        {"a header the file cannot hold, or beyond the limits", "JPEG",
         WithFrameSize(Jpeg(), 16000, 16000), Outcome::Refused, "16000x16000 pixels but only",
         vcl::TFailureKind::Truncated},
        {"a header the file cannot hold, or beyond the limits", "WebP",
         WithRiffSize(WebP(), 0x7FFFFFF0u), Outcome::Refused, "but only",
         vcl::TFailureKind::Truncated},
        {"a header the file cannot hold, or beyond the limits", "PNM",
         Text("P6 4000 4000 255\n" + std::string(100, 'x')), Outcome::Refused,
         "too few for that picture", vcl::TFailureKind::Truncated},

        {"what the file form allows", "RLE8 ending the picture early",
         bmptest::BuildBmp(Rle8(3, 3, {3, 1, 0, 1})), Outcome::Taken, ""},
        {"what the file form allows", "BMP with bytes after its pixels", Appended(Bmp24(), stray),
         Outcome::Taken, ""},
        {"what the file form allows", "PNG with bytes after its end", Appended(Png(), stray),
         Outcome::Taken, ""},
        {"what the file form allows", "JPEG with bytes after its end", Appended(Jpeg(), stray),
         Outcome::Taken, ""},
        {"what the file form allows", "arithmetic-coded JPEG whose data ends at a marker",
         WithFrameSize(Jpeg(true), 256, 192), Outcome::Taken, ""},
        {"what the file form allows", "TIFF with bytes after its end", Appended(Tiff(), stray),
         Outcome::Taken, ""},
        {"what the file form allows", "GIF with bytes after its trailer", Appended(Gif(), stray),
         Outcome::Taken, ""},
        {"what the file form allows", "PNM pictures one after another", Appended(Pnm(), Pnm()),
         Outcome::Taken, ""},

        {"anything else the form does not allow", "GIF frame of an index beyond its table",
         [] {
             Bytes file = Gif();
             // The high bit says that a global table is present, and the low three bits, now 0,
             // give it 2 entries.
             file[10] = 0x80;  // a global table of 2 entries instead of 16
             // The table starts after the 13-byte header and took 16 * 3 = 48 bytes. Keeping 6 and
             // erasing the other 42 puts the next block right behind the shorter table; left in
             // place, they would be read as blocks. The frame's data still use indices up to 15.
             file.erase(file.begin() + 13 + 6, file.begin() + 13 + 48);
             return file;
         }(),
         Outcome::Refused, "", vcl::TFailureKind::Damaged},
        {"anything else the form does not allow", "PNM maxval of 0", Text("P5 1 1 0\n\x00"),
         Outcome::Refused, "maxval of 0", vcl::TFailureKind::Damaged},
    };
}

TEST(Leniency, EachCaseOfThePolicy) {
    // All rows share one test, so the trace is what names the row in a failure message.
    for (const Case& c : Cases()) {
        SCOPED_TRACE(std::string(c.policy) + ": " + c.name);
        if (c.outcome == Outcome::Refused) {
            // Failing this assertion ends the whole test, and the rows after it are not run.
            ASSERT_TRUE(c.kind.has_value()) << "a refusal's row names its kind";
        }
        // Designated initialisers must keep the order in which LeniencyRow declares its fields;
        // the fields not named here take their defaults.
        codectest::CheckLeniencyRow({.policy = c.policy,
                                     .name = c.name,
                                     .file = c.file,
                                     .outcome = c.outcome,
                                     .fragment = c.fragment,
                                     .kind = c.kind});
    }
}

// A repaired picture is the picture the undamaged file holds.
TEST(Leniency, ARepairedPictureIsTheWholePicture) {
    const Bytes clean = Jpeg();
    codectest::CheckingSink whole;
    codectest::CheckingSink repaired;
    vcl::TBytesStream cleanStream(clean);
    vcl::DecodePicture(cleanStream, whole);
    const Bytes damaged = WithStrayBytes(clean);
    vcl::TBytesStream damagedStream(damaged);
    vcl::DecodePicture(damagedStream, repaired);
    EXPECT_EQ(repaired.Faults(), "");
    // JPEG is lossy, yet the pixels must be equal: both files hold the same coded data and differ
    // only in the three bytes between segments.
    EXPECT_EQ(repaired.Pixels(), whole.Pixels());
    // Exactly one warning shows that the stray bytes were noticed, and that the repair led to no
    // further complaint.
    EXPECT_EQ(repaired.Warnings().size(), 1u);
}

}  // namespace
