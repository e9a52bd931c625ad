// The fast PNG path against libpng's: every picture it takes decodes to the same facts, layout,
// palette and pixels, whatever filters, sizes and IDAT chunking the file has; the pictures it
// does not take are declined untouched; damaged files are refused as libpng refuses them, and
// the faults libpng forgives are forgiven with a warning.
#include "codecs/png_fast.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "checking_sink.h"
#include "codec_fixtures.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"

namespace {

using codectest::Bytes;
using codectest::CheckingSink;
using codectest::EncodePng;
using codectest::MakePngFixture;
using codectest::PngFixture;
using codectest::RowUse;

// Samples of a photograph-like ramp with some noise, so that every filter is worth choosing.
PngFixture Picture(int width, int height, int colorType, int bitDepth, std::uint32_t seed = 1) {
    PngFixture fixture = MakePngFixture(width, height, colorType, bitDepth);
    const int channels = codectest::PngChannels(colorType);
    const unsigned top = (1u << bitDepth) - 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * channels; ++x) {
            // The arithmetic wraps at 32 bits, so a given seed makes the same picture on every
            // run. The top three bits of the new seed add 0 to 7 to the ramp.
            seed = seed * 1664525u + 1013904223u;
            const unsigned v = static_cast<unsigned>(x * 3 + y * 5) + (seed >> 29);
            // Wrapping into the depth keeps palette samples valid as indices: at 2 bits a value of
            // 9 becomes 1.
            fixture.samples.push_back(static_cast<std::uint16_t>(v % (top + 1)));
        }
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        for (unsigned i = 0; i <= top && i < 256; ++i) {
            fixture.palette.push_back(png_color{static_cast<png_byte>(i * 7),
                                                static_cast<png_byte>(255 - i),
                                                static_cast<png_byte>(i * 13)});
        }
    }
    return fixture;
}

// PNG integers are stored most significant byte first. The caller must make sure that four bytes
// exist at this offset, as the loop condition in Split does.
std::uint32_t Get32(const Bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// The counter has to be signed: the loop ends when shift drops from 0 to -8.
void Put32(Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Builds a complete chunk with a correct CRC, so a test that wants a damaged one alters the result
// afterwards. Three bytes of data give a chunk of 4 + 4 + 3 + 4 = 15 bytes.
Bytes Chunk(const char* type, const Bytes& data) {
    Bytes out;
    Put32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length field, hence the start at offset 4
    // and the count of 4 plus the data.
    Put32(out,
          static_cast<std::uint32_t>(crc32(0, out.data() + 4, static_cast<uInt>(4 + data.size()))));
    return out;
}

// A file taken apart so that its compressed stream can be changed or cut up differently. Only the
// IDAT framing is dropped; head and tail keep their chunks whole, lengths and CRCs included.
struct Parts {
    Bytes head;    // signature and every chunk before the first IDAT
    Bytes stream;  // the IDAT chunks' data, joined
    Bytes tail;    // every chunk after the last IDAT
};

// Walks the chunks by their length fields without checking any CRC, so it is meant for well-formed
// files such as EncodePng makes. The smallest chunk takes 12 bytes, and the loop stops when fewer
// are left.
Parts Split(const Bytes& file) {
    Parts parts;
    parts.head.assign(file.begin(), file.begin() + 8);
    bool seenIdat = false;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = Get32(file, at);
        const std::string type(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               file.begin() + static_cast<std::ptrdiff_t>(at + 8));
        const auto begin = file.begin() + static_cast<std::ptrdiff_t>(at);
        const auto end = begin + static_cast<std::ptrdiff_t>(length + 12);
        if (type == "IDAT") {
            // Skips the length and type in front and the CRC behind, leaving only compressed data.
            parts.stream.insert(parts.stream.end(), begin + 8, end - 4);
            seenIdat = true;
        } else {
            (seenIdat ? parts.tail : parts.head)
                .insert(seenIdat ? parts.tail.end() : parts.head.end(), begin, end);
        }
        at += length + 12;
    }
    return parts;
}

// The file again with its compressed data in IDAT chunks of `size` bytes.
Bytes Join(const Parts& parts, std::size_t size, const Bytes& beforeTail = {}) {
    // size must not be zero, or the loop would never advance. A stream of 250 bytes with size 100
    // becomes chunks of 100, 100 and 50, each with a fresh CRC; an empty stream gives no IDAT at
    // all.
    Bytes out = parts.head;
    for (std::size_t at = 0; at < parts.stream.size(); at += size) {
        const auto begin = parts.stream.begin() + static_cast<std::ptrdiff_t>(at);
        const auto end = at + size < parts.stream.size() ? begin + static_cast<std::ptrdiff_t>(size)
                                                         : parts.stream.end();
        const Bytes chunk = Chunk("IDAT", Bytes(begin, end));
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    // These bytes go in as they are, between the last IDAT and the original tail, so the caller
    // passes whole chunks and may pass damaged ones.
    out.insert(out.end(), beforeTail.begin(), beforeTail.end());
    out.insert(out.end(), parts.tail.begin(), parts.tail.end());
    return out;
}

Bytes Rechunked(const Bytes& file, std::size_t size) {
    return Join(Split(file), size);
}

// Three outcomes are told apart: declined (taken is false), refused (taken without accepted, with
// the exception's text in reason) and decoded (both are true).
struct Result {
    bool taken = false;  // the fast path did not decline
    bool accepted = false;
    std::string reason;
};

// Returning false means declined and throwing means refused. Whatever the outcome, the sink's
// rules are checked here, so callers need not repeat that.
Result DecodeFast(const Bytes& file, CheckingSink& sink, const vcl::TImageLimits& limits = {}) {
    vcl::TBytesStream stream(file);
    Result result;
    try {
        result.taken = vcl::DecodePngFast(stream, sink, limits);
        result.accepted = result.taken;
    } catch (const vcl::EInvalidGraphic& e) {
        // The exception skipped the assignment above, yet a file that is refused was not declined.
        result.taken = true;
        result.reason = e.what();
    }
    EXPECT_EQ(sink.Faults(), "");
    return result;
}

Result DecodeLibpng(const Bytes& file, CheckingSink& sink, const vcl::TImageLimits& limits = {}) {
    vcl::TBytesStream stream(file);
    Result result;
    // This path has no way to decline, so taken is set from the start and only accepted carries
    // information.
    result.taken = true;
    try {
        vcl::DecodePngWithLibpng(stream, sink, limits);
        result.accepted = true;
    } catch (const vcl::EInvalidGraphic& e) {
        result.reason = e.what();
    }
    EXPECT_EQ(sink.Faults(), "");
    return result;
}

// Both paths take the file and deliver the same picture.
void ExpectSameAsLibpng(const Bytes& file, bool offerRows = true) {
    // Only the fast path's sink varies. The reference stays the same, so a difference between the
    // two row modes shows up as a difference from libpng.
    CheckingSink fast(offerRows ? RowUse::Offered : RowUse::Kept);
    CheckingSink reference(RowUse::Offered);
    const Result f = DecodeFast(file, fast);
    const Result r = DecodeLibpng(file, reference);
    // A declined file also has accepted false, so this check comes first to give the right
    // message. A failed ASSERT leaves only this function; the loops in the calling tests carry on
    // with their next case.
    ASSERT_TRUE(f.taken) << "declined";
    ASSERT_TRUE(r.accepted) << "libpng refuses: " << r.reason;
    ASSERT_TRUE(f.accepted) << "the fast path refuses: " << f.reason;
    ASSERT_TRUE(fast.Ended());
    EXPECT_EQ(codectest::Difference(fast, reference), "");
}

struct Variant {
    int colorType;
    int bitDepth;
};
// LargePicturesComeInBandsEitherWay picks entries by position, so reordering this list changes
// which formats that test covers.
constexpr Variant kVariants[] = {
    {PNG_COLOR_TYPE_GRAY, 8},      {PNG_COLOR_TYPE_RGB, 8},     {PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    {PNG_COLOR_TYPE_RGB_ALPHA, 8}, {PNG_COLOR_TYPE_PALETTE, 1}, {PNG_COLOR_TYPE_PALETTE, 2},
    {PNG_COLOR_TYPE_PALETTE, 4},   {PNG_COLOR_TYPE_PALETTE, 8},
};

TEST(PngFast, EveryVariantFilterAndSizeDecodesAsLibpngDoes) {
    const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB,   PNG_FILTER_UP,
                           PNG_FILTER_AVG,  PNG_FILTER_PAETH, PNG_ALL_FILTERS};
    struct Size {
        int width;
        int height;
    };
    // One pixel, one row, one column, odd widths that end mid-byte.
    const Size sizes[] = {{1, 1}, {23, 1}, {1, 9}, {13, 5}, {31, 7}};
    for (const Variant v : kVariants) {
        for (const int filter : filters) {
            for (const Size size : sizes) {
                SCOPED_TRACE(::testing::Message() << "colour type " << v.colorType << ", "
                                                  << v.bitDepth << " bits, filters " << filter
                                                  << ", " << size.width << "x" << size.height);
                PngFixture fixture = Picture(size.width, size.height, v.colorType, v.bitDepth);
                // The filter choice is set after the samples are made and does not affect them, so
                // the same picture is encoded under every filter. A single flag forces that
                // filter, while PNG_ALL_FILTERS leaves libpng to choose for each row.
                fixture.filters = filter;
                ExpectSameAsLibpng(EncodePng(fixture));
            }
        }
    }
}

TEST(PngFast, IdatChunkingDoesNotMatter) {
    for (const Variant v : kVariants) {
        SCOPED_TRACE(::testing::Message() << "colour type " << v.colorType << ", " << v.bitDepth);
        const Bytes file = EncodePng(Picture(37, 11, v.colorType, v.bitDepth));
        // With chunks of one byte, even the two-byte zlib header and the checksum at the end of
        // the stream are split across chunks.
        for (const std::size_t size :
             {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{100}}) {
            SCOPED_TRACE(::testing::Message() << "IDAT chunks of " << size << " bytes");
            ExpectSameAsLibpng(Rechunked(file, size));
            // A chunk after the picture data, met while the data of small chunks is gathered.
            ExpectSameAsLibpng(Join(Split(file), size, Chunk("tEXt", {'k', 0, 'v'})));
        }
        // Empty IDAT chunks between the others are allowed.
        Parts parts = Split(file);
        // Assembled by hand because Join never writes an empty IDAT chunk.
        Bytes withEmpty = parts.head;
        for (const Bytes& piece :
             {Chunk("IDAT", {}), Chunk("IDAT", parts.stream), Chunk("IDAT", {})}) {
            withEmpty.insert(withEmpty.end(), piece.begin(), piece.end());
        }
        withEmpty.insert(withEmpty.end(), parts.tail.begin(), parts.tail.end());
        ExpectSameAsLibpng(withEmpty);
    }
}

// Pictures of many bands, delivered into the sink's rows or into rows of the decoder's own.
TEST(PngFast, LargePicturesComeInBandsEitherWay) {
    // 8-bit RGB, RGBA and palette: three, four and one bytes per pixel, or rows of 4500, 6000 and
    // 1500 bytes at this width.
    for (const Variant v : {kVariants[1], kVariants[3], kVariants[7]}) {
        SCOPED_TRACE(::testing::Message() << "colour type " << v.colorType);
        const Bytes file = EncodePng(Picture(1500, 130, v.colorType, v.bitDepth, 7));
        for (const bool offerRows : {true, false}) ExpectSameAsLibpng(file, offerRows);
    }
}

TEST(PngFast, TransparencyAndSmallWindowsAsLibpngTakesThem) {
    PngFixture palette = Picture(19, 6, PNG_COLOR_TYPE_PALETTE, 8);
    const Bytes plain = EncodePng(palette);
    Parts parts = Split(plain);
    const Bytes trns = Chunk("tRNS", {255, 0, 7});
    // The end of head is just before the first IDAT and after PLTE, which is where the PNG
    // standard wants tRNS.
    parts.head.insert(parts.head.end(), trns.begin(), trns.end());
    // A size of 1 << 20 is larger than any stream made here, so Join writes a single IDAT chunk.
    const Bytes withTrns = Join(parts, 1 << 20);
    ExpectSameAsLibpng(withTrns);
    CheckingSink sink(RowUse::Offered);
    // ExpectSameAsLibpng keeps its sinks to itself, so the file is decoded once more to look at
    // the reported facts.
    ASSERT_TRUE(DecodeFast(withTrns, sink).accepted);
    EXPECT_TRUE(sink.Facts().Alpha) << "a palette with transparency counts as alpha";

    // A 512-byte window on a picture larger than it: zlib checks distances against the window.
    PngFixture rgb = Picture(40, 30, PNG_COLOR_TYPE_RGB, 8);
    Parts rgbParts = Split(EncodePng(rgb));
    // Each of the 30 rows has a filter byte in front of its 120 bytes of samples, 3630 bytes in
    // all, or about seven times the window.
    Bytes raw(40 * 30 * 3 + 30);
    uLongf rawBytes = static_cast<uLongf>(raw.size());
    ASSERT_EQ(uncompress(raw.data(), &rawBytes, rgbParts.stream.data(),
                         static_cast<uLong>(rgbParts.stream.size())),
              Z_OK);
    z_stream z{};
    // The first 9 is the compression level; the second is the window size as a power of two, 2^9 =
    // 512 bytes.
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 9, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives room for the worst case, so the single Z_FINISH call below can complete
    // the stream.
    Bytes small(deflateBound(&z, rawBytes));
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(rawBytes);
    z.next_out = small.data();
    z.avail_out = static_cast<uInt>(small.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    small.resize(z.total_out);
    deflateEnd(&z);
    rgbParts.stream = small;
    ExpectSameAsLibpng(Join(rgbParts, 1 << 20));
}

TEST(PngFast, PicturesItDoesNotTakeAreDeclinedUntouched) {
    struct Row {
        const char* what;
        Bytes file;
    };
    PngFixture interlaced = Picture(9, 9, PNG_COLOR_TYPE_RGB, 8);
    interlaced.interlaced = true;
    Parts withProfile = Split(EncodePng(Picture(9, 9, PNG_COLOR_TYPE_RGB, 8)));
    // Chunk gives the profile a correct CRC, so a bad checksum cannot be the reason for declining
    // this file.
    const Bytes iccp = Chunk("iCCP", {'p', 0, 0, 0x78, 0x9C, 0x03, 0, 0, 0, 0, 1});
    withProfile.head.insert(withProfile.head.end(), iccp.begin(), iccp.end());
    // This file itself is undamaged; the fault is put into gamaChunk below, by flipping one bit of
    // its CRC.
    Bytes badAncillaryCrc = EncodePng(Picture(9, 9, PNG_COLOR_TYPE_RGB, 8));
    Parts gama = Split(badAncillaryCrc);
    Bytes gamaChunk = Chunk("gAMA", {0, 0, 0xB1, 0x8F});
    gamaChunk.back() ^= 1;
    gama.head.insert(gama.head.end(), gamaChunk.begin(), gamaChunk.end());
    const Row rows[] = {
        {"16-bit RGB", EncodePng(Picture(9, 9, PNG_COLOR_TYPE_RGB, 16))},
        {"4-bit grey", EncodePng(Picture(9, 9, PNG_COLOR_TYPE_GRAY, 4))},
        {"interlaced", EncodePng(interlaced)},
        {"colour profile", Join(withProfile, 1 << 20)},
        {"ancillary chunk with a bad CRC before the picture data", Join(gama, 1 << 20)},
        {"not a PNG file", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // DecodePngFast is called directly instead of through DecodeFast, because the stream's
        // position has to be examined afterwards.
        vcl::TBytesStream stream(row.file);
        CheckingSink sink(RowUse::Offered);
        EXPECT_FALSE(vcl::DecodePngFast(stream, sink, {}));
        // Another decoder can then read the same stream from its first byte without having to
        // rewind it.
        EXPECT_EQ(stream.Position(), 0);
        EXPECT_EQ(sink.Layout().Width, 0) << "the sink was told of a picture";
    }
}

// A picture's filtered rows compressed as they are, for files no writer would make.
Bytes FileOfRows(int width, int height, const Bytes& filtered, int colorType = PNG_COLOR_TYPE_RGB) {
    // Only the header and the other chunks of this picture are used; its pixels are replaced.
    // filtered must hold a filter byte before each row, and its size is not checked against the
    // picture, which lets tests pass too few or too many rows.
    PngFixture fixture = Picture(width, height, colorType, 8);
    Parts parts = Split(EncodePng(fixture));
    uLongf size = compressBound(static_cast<uLong>(filtered.size()));
    parts.stream.resize(size);
    // compress takes size as the room available and sets it to the length written, so the stream
    // is resized once more afterwards.
    compress(parts.stream.data(), &size, filtered.data(), static_cast<uLong>(filtered.size()));
    parts.stream.resize(size);
    return Join(parts, 1 << 20);
}

// Both paths must refuse, but the fragment is looked for only in the fast path's message, so
// libpng's wording may differ. Declining counts as a failure here, since it would leave the
// verdict to libpng.
void ExpectBothRefuse(const Bytes& file, const std::string& fragment,
                      const vcl::TImageLimits& limits = {}) {
    CheckingSink fast(RowUse::Offered);
    CheckingSink reference(RowUse::Offered);
    const Result f = DecodeFast(file, fast, limits);
    const Result r = DecodeLibpng(file, reference, limits);
    EXPECT_FALSE(r.accepted) << "libpng accepts";
    EXPECT_TRUE(f.taken) << "declined";
    EXPECT_FALSE(f.accepted) << "the fast path accepts";
    EXPECT_FALSE(fast.Ended());
    EXPECT_NE(f.reason.find(fragment), std::string::npos) << f.reason;
}

TEST(PngFast, DamagedFilesAreRefusedAsLibpngRefusesThem) {
    const Bytes whole = EncodePng(Picture(20, 12, PNG_COLOR_TYPE_RGB, 8));
    const Parts parts = Split(whole);
    const std::size_t idatAt = parts.head.size();

    Bytes idatCrc = whole;
    // Past the 8 bytes of length and type and the data, this is the second byte of the CRC. The
    // offset is right only while the file has a single IDAT chunk.
    idatCrc[idatAt + 8 + parts.stream.size() + 1] ^= 0x10;
    Bytes iendCrc = whole;
    iendCrc[whole.size() - 2] ^= 0x10;
    Bytes badFilter(12 * (20 * 3 + 1), 0);
    // Rows take 61 bytes, so this is offset 305, the filter byte of the sixth row. PNG defines
    // filter types 0 to 4 only.
    badFilter[5 * (20 * 3 + 1)] = 5;
    Bytes shortData(11 * (20 * 3 + 1), 0);  // a row short
    Parts unterminated = parts;
    // Takes the four-byte checksum and the last two bytes of deflate data. Join writes a new CRC
    // for the chunk, so the stream itself is the only thing wrong.
    unterminated.stream.resize(unterminated.stream.size() - 6);
    Bytes noIend(whole.begin(), whole.end() - 12);

    struct Row {
        const char* what;
        Bytes file;
        const char* fragment;
    };
    // The cut at idatAt + 30 leaves 22 bytes of compressed data after the chunk's length and type.
    // The second IHDR is copied from head: 25 bytes, starting after the signature.
    const Row rows[] = {
        {"IDAT CRC", idatCrc, "CRC"},
        {"IEND CRC", iendCrc, "CRC"},
        {"filter type 5", FileOfRows(20, 12, badFilter), "filter type 5"},
        {"data a row short", FileOfRows(20, 12, shortData), "ends before the picture"},
        {"stream cut off", Join(unterminated, 1 << 20), ""},
        {"file cut in the picture data",
         Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(idatAt + 30)),
         "ends before the picture is complete"},
        {"no IEND", noIend, "ends before the picture is complete"},
        {"second IHDR after the picture",
         Join(parts, 1 << 20, Bytes(parts.head.begin() + 8, parts.head.begin() + 33)), "IHDR"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ExpectBothRefuse(row.file, row.fragment);
    }
}

TEST(PngFast, HeadersBeyondTheLimitsAreRefusedBeforeAnythingIsMade) {
    const Bytes file = EncodePng(Picture(40, 30, PNG_COLOR_TYPE_RGB, 8));
    // The picture has 40 * 30 = 1200 pixels, one more than allowed.
    ExpectBothRefuse(file, "40x30 pixels, more than the limit of 1199", vcl::TImageLimits{1199});
    // The header claims far more than its few hundred bytes can hold.
    Bytes lying = file;
    // Width starts at offset 16, after the signature and the chunk's length and type, and height
    // follows at 20. The claimed 256,000,000 pixels are below the default limit of 268,435,456, so
    // the refusal has to come from comparing the header with the file's size.
    lying[16] = 0;
    lying[17] = 0;
    lying[18] = 0x3E;
    lying[19] = 0x80;  // 16000 pixels wide
    lying[20] = 0;
    lying[21] = 0;
    lying[22] = 0x3E;
    lying[23] = 0x80;
    // The CRC is renewed over the type and the 13 header bytes, 17 in all, so that the file is not
    // refused for its checksum instead.
    const auto crc = static_cast<std::uint32_t>(crc32(0, lying.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        lying[29 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    ExpectBothRefuse(lying, "16000x16000 pixels but only");
}

TEST(PngFast, FaultsLibpngForgivesAreForgivenWithAWarning) {
    const int width = 20;
    const int height = 12;
    const std::size_t stride = width * 3 + 1;
    Bytes rows(stride * (height + 2), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Every 61st byte stays 0, which is filter type None, so all 14 rows are valid and their
        // number is the only oddity.
        if (i % stride != 0) rows[i] = static_cast<std::uint8_t>(i * 7);
    }
    const Bytes moreRows = FileOfRows(width, height, rows);  // two rows beyond the picture

    Parts trailing = Split(EncodePng(Picture(width, height, PNG_COLOR_TYPE_RGB, 8)));
    // The bytes are added before Join frames the data, so they lie inside an IDAT chunk whose CRC
    // is correct.
    trailing.stream.insert(trailing.stream.end(), {1, 2, 3});  // bytes after the stream's end
    Bytes badAncillary = Chunk("tIME", {7, 0xE8, 1, 1, 0, 0, 0});
    // The same kind of damage before the picture data makes the fast path decline; this chunk is
    // placed after it.
    badAncillary.back() ^= 1;
    const Parts plain = Split(EncodePng(Picture(width, height, PNG_COLOR_TYPE_RGB, 8)));

    const Bytes files[] = {moreRows, Join(trailing, 1 << 20), Join(plain, 1 << 20, badAncillary)};
    for (const Bytes& file : files) {
        ExpectSameAsLibpng(file);
        CheckingSink sink(RowUse::Offered);
        ASSERT_TRUE(DecodeFast(file, sink).accepted);
        // ExpectSameAsLibpng does not look at warnings by name, so a separate decode makes sure
        // that the fault was reported.
        EXPECT_FALSE(sink.Warnings().empty());
    }
    // After the picture data libpng checks only the CRCs of chunks it does not know.
    ExpectSameAsLibpng(Join(plain, 1 << 20, Chunk("QUUX", {1})));
}

}  // namespace
